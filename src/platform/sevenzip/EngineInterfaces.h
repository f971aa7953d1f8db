#pragma once
// Our declarations of the engine library's binary interface (7-Zip 23 and later on
// x86-64 Linux): plain C++ virtual calls, every interface starting with the three
// IUnknown slots and no virtual destructor. No exception may cross it: every method is
// noexcept, so every implementation of ours must be, and answers failures with a code.
#include "platform/sevenzip/Guid.h"
#include <cstdint>

namespace sevenzip::engine {

using HRESULT = int32_t;
using ULONG = uint32_t;
using PROPID = uint32_t;
using BSTR = wchar_t*;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// How the engine carries an errno value as a result code.
constexpr HRESULT hresultOfErrno(int error)
{
    return static_cast<HRESULT>(0x88000000u | static_cast<uint32_t>(error));
}

enum VarType : uint16_t {
    VT_EMPTY = 0,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UI4 = 19,
    VT_UI8 = 21,
    VT_FILETIME = 64,
};

constexpr int16_t VARIANT_TRUE = -1;
constexpr int16_t VARIANT_FALSE = 0;

struct PROPVARIANT {
    uint16_t vt;
    uint16_t wReserved1; // with VT_FILETIME: the time's precision, 0 for plain 100 ns
    uint16_t wReserved2;
    uint16_t wReserved3;
    union {
        int16_t boolVal;
        uint32_t ulVal;
        uint64_t uhVal;
        struct {
            uint32_t dwLowDateTime;
            uint32_t dwHighDateTime;
        } filetime;
        BSTR bstrVal;
    };
};
static_assert(sizeof(PROPVARIANT) == 16);

// Property identifiers of an item.
enum ItemProperty : PROPID {
    kpidPath = 3,
    kpidIsDir = 6,
    kpidSize = 7,
    kpidAttrib = 9,
    kpidCTime = 10,
    kpidATime = 11,
    kpidMTime = 12,
    kpidIsAnti = 21,
};

// Module properties answered by GetModuleProp.
enum ModuleProperty : PROPID {
    kModulePropInterfaceType = 0, // 0: IUnknown without a virtual destructor
    kModulePropVersion = 1,
};

// {23170F69-40C1-278A-0000-00gg00ii0000}
constexpr GUID engineInterfaceId(uint8_t group, uint8_t id)
{
    return GUID{0x23170F69, 0x40C1, 0x278A, {0x00, 0x00, 0x00, group, 0x00, id, 0x00, 0x00}};
}

constexpr GUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID IID_ISequentialInStream = engineInterfaceId(0x03, 0x01);
constexpr GUID IID_ISequentialOutStream = engineInterfaceId(0x03, 0x02);
constexpr GUID IID_IOutStream = engineInterfaceId(0x03, 0x04);
constexpr GUID IID_IProgress = engineInterfaceId(0x00, 0x05);
constexpr GUID IID_ISetProperties = engineInterfaceId(0x06, 0x03);
constexpr GUID IID_IArchiveUpdateCallback = engineInterfaceId(0x06, 0x80);
constexpr GUID IID_IOutArchive = engineInterfaceId(0x06, 0xA0);

struct IUnknown {
    virtual HRESULT QueryInterface(const GUID& iid, void** object) noexcept = 0;
    virtual ULONG AddRef() noexcept = 0;
    virtual ULONG Release() noexcept = 0;
};

struct ISequentialInStream : IUnknown {
    virtual HRESULT Read(void* data, uint32_t size, uint32_t* processedSize) noexcept = 0;
};

struct ISequentialOutStream : IUnknown {
    virtual HRESULT Write(const void* data, uint32_t size, uint32_t* processedSize) noexcept = 0;
};

struct IOutStream : ISequentialOutStream {
    virtual HRESULT Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) noexcept = 0;
    virtual HRESULT SetSize(uint64_t newSize) noexcept = 0;
};

struct IProgress : IUnknown {
    virtual HRESULT SetTotal(uint64_t total) noexcept = 0;
    virtual HRESULT SetCompleted(const uint64_t* completed) noexcept = 0;
};

struct IArchiveUpdateCallback : IProgress {
    virtual HRESULT GetUpdateItemInfo(uint32_t index, int32_t* newData, int32_t* newProps,
                                      uint32_t* indexInArchive) noexcept = 0;
    virtual HRESULT GetProperty(uint32_t index, PROPID propId, PROPVARIANT* value) noexcept = 0;
    virtual HRESULT GetStream(uint32_t index, ISequentialInStream** inStream) noexcept = 0;
    virtual HRESULT SetOperationResult(int32_t operationResult) noexcept = 0;
};

struct IOutArchive : IUnknown {
    virtual HRESULT UpdateItems(ISequentialOutStream* outStream, uint32_t numItems,
                                IArchiveUpdateCallback* updateCallback) noexcept = 0;
    virtual HRESULT GetFileTimeType(uint32_t* type) noexcept = 0;
};

struct ISetProperties : IUnknown {
    virtual HRESULT SetProperties(const wchar_t* const* names, const PROPVARIANT* values,
                                  uint32_t count) noexcept = 0;
};

// Entry points of the library.
using CreateObjectFunc = HRESULT (*)(const GUID* classId, const GUID* interfaceId, void** object) noexcept;
using GetPropertyFunc = HRESULT (*)(PROPID propId, PROPVARIANT* value) noexcept;
using SysAllocStringFunc = BSTR (*)(const wchar_t* text) noexcept;

} // namespace sevenzip::engine
