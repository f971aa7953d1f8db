#pragma once
// Our declarations of the engine library's binary interface (7-Zip 23 and later on
// x86-64 Linux): plain C++ virtual calls, every interface starting with the three
// IUnknown slots and no virtual destructor. No exception may cross it: every method is
// noexcept, so every implementation of ours must be, and answers failures with a code.
#include "platform/sevenzip/engine/Guid.h"
#include "platform/sevenzip/engine/ResultCodes.h"
#include <cstdint>

namespace sevenzip::engine {

using ULONG = uint32_t;
using PROPID = uint32_t;
using BSTR = wchar_t*;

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

// Properties of an opened archive.
enum ArchiveProperty : PROPID {
    kpidPhySize = 44,       // bytes the archive takes up
    kpidErrorFlags = 71,    // ArchiveFlag bits: why it could not be opened, or not wholly
    kpidWarningFlags = 72,  // ArchiveFlag bits: what was repaired while opening it
};

// Bits of kpidErrorFlags and kpidWarningFlags.
enum ArchiveFlag : uint32_t {
    kArchiveIsNotArc = 1u << 0,
    kArchiveHeadersError = 1u << 1,
    kArchiveEncryptedHeadersError = 1u << 2,
    kArchiveUnavailableStart = 1u << 3,
    kArchiveUnconfirmedStart = 1u << 4,
    kArchiveUnexpectedEnd = 1u << 5,
    kArchiveDataAfterEnd = 1u << 6,
    kArchiveUnsupportedMethod = 1u << 7,
    kArchiveUnsupportedFeature = 1u << 8,
    kArchiveDataError = 1u << 9,
    kArchiveCrcError = 1u << 10,
};

// What an extraction asks of an item (askExtractMode).
enum ExtractMode : int32_t {
    kExtractModeExtract = 0,
    kExtractModeTest = 1,
    kExtractModeSkip = 2,
};

// The result of extracting or testing one item (opRes).
enum OperationResult : int32_t {
    kOperationOk = 0,
    kOperationUnsupportedMethod = 1,
    kOperationDataError = 2,
    kOperationCrcError = 3,
    kOperationUnavailable = 4,
    kOperationUnexpectedEnd = 5,
    kOperationDataAfterEnd = 6,
    kOperationIsNotArc = 7,
    kOperationHeadersError = 8,
    kOperationWrongPassword = 9,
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
constexpr GUID IID_IInStream = engineInterfaceId(0x03, 0x03);
constexpr GUID IID_IArchiveOpenCallback = engineInterfaceId(0x06, 0x10);
constexpr GUID IID_IArchiveExtractCallback = engineInterfaceId(0x06, 0x20);
constexpr GUID IID_IArchiveExtractCallbackMessage2 = engineInterfaceId(0x06, 0x22);
constexpr GUID IID_IInArchive = engineInterfaceId(0x06, 0x60);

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

// Reading an archive back. The engine calls what we implement here from its own
// threads as well; nothing may throw into it.
struct IInStream : ISequentialInStream {
    virtual HRESULT Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) noexcept = 0;
};

struct IArchiveOpenCallback : IUnknown {
    virtual HRESULT SetTotal(const uint64_t* files, const uint64_t* bytes) noexcept = 0;
    virtual HRESULT SetCompleted(const uint64_t* files, const uint64_t* bytes) noexcept = 0;
};

// GetStream, PrepareOperation and SetOperationResult come one item after the other,
// never at once; the progress calls may come from another thread meanwhile.
struct IArchiveExtractCallback : IProgress {
    virtual HRESULT GetStream(uint32_t index, ISequentialOutStream** outStream, int32_t askExtractMode) noexcept = 0;
    virtual HRESULT PrepareOperation(int32_t askExtractMode) noexcept = 0;
    virtual HRESULT SetOperationResult(int32_t operationResult) noexcept = 0;
};

// Results the engine reports apart from an item's own, e.g. for a whole solid block
// (kBlockIndex) whose end is damaged after its items were complete.
enum ReportIndexType : uint32_t { kNoIndex = 0, kInArchiveIndex = 1, kBlockIndex = 2 };
struct IArchiveExtractCallbackMessage2 : IUnknown {
    virtual HRESULT ReportExtractResult(uint32_t indexType, uint32_t index, int32_t operationResult) noexcept = 0;
};

struct IInArchive : IUnknown {
    // maxCheckStart 0: the archive must start at the stream's start (no search).
    virtual HRESULT Open(IInStream* stream, const uint64_t* maxCheckStart, IArchiveOpenCallback* callback) noexcept = 0;
    virtual HRESULT Close() noexcept = 0;
    virtual HRESULT GetNumberOfItems(uint32_t* count) noexcept = 0;
    virtual HRESULT GetProperty(uint32_t index, PROPID propId, PROPVARIANT* value) noexcept = 0;
    // indices sorted; count 0xFFFFFFFF with null indices: every item. testMode 1 decodes
    // and checks without writing anywhere.
    virtual HRESULT Extract(const uint32_t* indices, uint32_t count, int32_t testMode,
                            IArchiveExtractCallback* callback) noexcept = 0;
    virtual HRESULT GetArchiveProperty(PROPID propId, PROPVARIANT* value) noexcept = 0;
    virtual HRESULT GetNumberOfProperties(uint32_t* count) noexcept = 0;
    virtual HRESULT GetPropertyInfo(uint32_t index, BSTR* name, PROPID* propId, uint16_t* varType) noexcept = 0;
    virtual HRESULT GetNumberOfArchiveProperties(uint32_t* count) noexcept = 0;
    virtual HRESULT GetArchivePropertyInfo(uint32_t index, BSTR* name, PROPID* propId, uint16_t* varType) noexcept = 0;
};

// Entry points of the library.
using CreateObjectFunc = HRESULT (*)(const GUID* classId, const GUID* interfaceId, void** object) noexcept;
using GetPropertyFunc = HRESULT (*)(PROPID propId, PROPVARIANT* value) noexcept;
using SysAllocStringFunc = BSTR (*)(const wchar_t* text) noexcept;
using VariantClearFunc = HRESULT (*)(PROPVARIANT* value) noexcept;

} // namespace sevenzip::engine
