// Loading the engine library and creating its objects.
#include "platform/sevenzip/engine/EngineLibrary.h"
#include "platform/elf/ElfFile.h"
#include "platform/sevenzip/engine/PropertyValue.h"
#include "platform/sysutils/SysUtils.h"
#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>
#include <cstdlib>
#include <cstring>

namespace sevenzip {

using namespace engine;

namespace {

template <class Function>
Function entryPoint(void* handle, const char* name)
{
    return reinterpret_cast<Function>(dlsym(handle, name));
}

} // namespace

EngineLibrary::EngineLibrary(void* handle) : fHandle(handle) {}

// Builds of the engine whose IUnknown carries a virtual destructor shift every slot by
// two; calling them through our declarations would crash. Builds that predate
// GetModuleProp are of that kind too.
bool EngineLibrary::hasOurInterfaceLayout() const
{
    const auto getModuleProp = entryPoint<GetPropertyFunc>(fHandle, "GetModuleProp");
    if (!getModuleProp)
        return false;
    PropertyValue interfaceType(*this);
    interfaceType.keepIf(getModuleProp(kModulePropInterfaceType, interfaceType.out()));
    return interfaceType.value().vt == VT_UI4 && interfaceType.number() == 0u;
}

EngineLibrary::~EngineLibrary()
{
    dlclose(fHandle);
}

std::unique_ptr<EngineLibrary> EngineLibrary::load(const std::vector<QByteArray>& candidates,
                                                   const QString& libraryName)
{
    void* handle = nullptr;
    for (const QByteArray& candidate : candidates) {
        if (!candidate.contains('/')) { // the loader's own search
            handle = dlopen(candidate.constData(), RTLD_NOW | RTLD_LOCAL);
            if (handle)
                break;
            continue;
        }
        struct stat entry;
        if (::lstat(candidate.constData(), &entry) != 0 && (errno == ENOENT || errno == ENOTDIR))
            continue; // nothing there: the next place
        // The first file found is the library, as the platform's loader takes it: one
        // that cannot be loaded is the error, not a reason to look further. A damaged
        // file is refused before the loader maps it, which would fault on a truncated one.
        if (elf::isCompleteSharedObject(candidate))
            handle = dlopen(candidate.constData(), RTLD_NOW | RTLD_LOCAL);
        break;
    }
    if (!handle)
        throw Exception(QStringLiteral("Error loading library %1").arg(libraryName));

    std::unique_ptr<EngineLibrary> library(new EngineLibrary(handle));
    library->fCreateObject = entryPoint<CreateObjectFunc>(handle, "CreateObject");
    if (!library->fCreateObject) {
        library.reset();
        throw Exception(QStringLiteral("%1 is not a 7z library").arg(libraryName));
    }
    if (!entryPoint<GetPropertyFunc>(handle, "GetHandlerProperty")) {
        library.reset();
        throw Exception(QStringLiteral("%1 is not a Format library").arg(libraryName));
    }
    library->fSysAllocString = entryPoint<SysAllocStringFunc>(handle, "SysAllocString");
    library->fVariantClear = entryPoint<VariantClearFunc>(handle, "VariantClear");
    if (!library->hasOurInterfaceLayout()) {
        library.reset();
        throw Exception(QStringLiteral("%1 uses an interface layout this program does not support "
                                       "(7-Zip 23 or later without virtual destructors is needed)")
                            .arg(libraryName));
    }
    return library;
}

void* EngineLibrary::createObject(const GUID& classId, const GUID& interfaceId) const
{
    void* object = nullptr;
    const HRESULT result = fCreateObject(&classId, &interfaceId, &object);
    if (result < 0)
        raiseEngineError(result);
    if (!object)
        raiseEngineError(E_NOINTERFACE);
    return object;
}

BSTR EngineLibrary::allocString(const std::wstring& text) const noexcept
{
    return fSysAllocString ? fSysAllocString(text.c_str()) : allocEngineString(text);
}

void EngineLibrary::clearValue(PROPVARIANT& value) const noexcept
{
    if (fVariantClear)
        fVariantClear(&value);
    else if (value.vt == VT_BSTR)
        freeEngineString(value.bstrVal);
    value = PROPVARIANT{};
}

QString engineLibraryName()
{
    return QStringLiteral("7z.so");
}

std::vector<QByteArray> engineLibraryCandidates()
{
    std::vector<QByteArray> candidates;
    const QByteArray name = engineLibraryName().toUtf8();
    const QByteArray program = host::ProgramPath();
    if (!program.isEmpty())
        candidates.push_back(host::IncludeTrailingPathDelimiter(host::ExtractFileDir(program)) + name);
    candidates.push_back(name); // without "/": the dynamic loader's search
    return candidates;
}

BSTR engine::allocEngineString(std::wstring_view text) noexcept
{
    const uint32_t bytes = static_cast<uint32_t>(text.size() * sizeof(wchar_t));
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(wchar_t)));
    if (!block)
        return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    auto* characters = reinterpret_cast<wchar_t*>(block + sizeof(uint32_t));
    std::memcpy(characters, text.data(), bytes);
    characters[text.size()] = L'\0';
    return characters;
}

void engine::freeEngineString(BSTR text) noexcept
{
    if (text) // the block starts at the length
        std::free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

} // namespace sevenzip
