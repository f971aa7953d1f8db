#pragma once
// The engine library, loaded at run time, and the entry points the writer uses.
#include "platform/sevenzip/engine/EngineInterfaces.h"
#include "platform/sevenzip/engine/EngineMemory.h"
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace sevenzip {

class EngineLibrary final : public EngineMemory {
public:
    // Loads the first candidate that is there (a candidate without "/" goes through the
    // loader's own search); a file that is there but is no complete ELF shared object,
    // or that the loader refuses, is an error and ends the search. Then checks its
    // entry points and interface layout. Errors name the library by libraryName; the
    // library is unloaded before every error after a successful load.
    static std::unique_ptr<EngineLibrary> load(const std::vector<QByteArray>& candidates,
                                               const QString& libraryName);
    ~EngineLibrary(); // unloads

    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    // CreateObject(classId, interfaceId); a negative code raises its system message.
    void* createObject(const GUID& classId, const GUID& interfaceId) const;

    // The library's own SysAllocString and VariantClear, else the engine's layout.
    engine::BSTR allocString(const std::wstring& text) const noexcept override;
    void clearValue(engine::PROPVARIANT& value) const noexcept override;

private:
    explicit EngineLibrary(void* handle);
    bool hasOurInterfaceLayout() const;

    void* fHandle;
    engine::CreateObjectFunc fCreateObject = nullptr;
    engine::SysAllocStringFunc fSysAllocString = nullptr;
    engine::VariantClearFunc fVariantClear = nullptr;
};

// The engine library's file name, "7z.so", as errors name it.
QString engineLibraryName();

// Where the programs load the engine from, in order: the program's own directory (as a
// Windows program finds 7z.dll beside itself), then the dynamic loader's search.
std::vector<QByteArray> engineLibraryCandidates();

} // namespace sevenzip
