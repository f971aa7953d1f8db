// A library that looks like the engine only in part, for the archive writer's load
// errors: it always has CreateObject; GetHandlerProperty and GetModuleProp (with the
// interface type STUB_MODULE_INTERFACE_TYPE) only when built with them.
#include <cstdint>
#include <cstring>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

STUB_EXPORT int32_t CreateObject(const void*, const void*, void** object)
{
    if (object)
        *object = nullptr;
    return int32_t(0x80004005u);
}

#ifdef STUB_HANDLER_PROPERTY
STUB_EXPORT int32_t GetHandlerProperty(uint32_t, void*)
{
    return int32_t(0x80004001u);
}
#endif

#ifdef STUB_MODULE_INTERFACE_TYPE
STUB_EXPORT int32_t GetModuleProp(uint32_t propId, void* value)
{
    unsigned char variant[16] = {};
    if (propId == 0) {
        const uint16_t vtUi4 = 19;
        const uint32_t type = STUB_MODULE_INTERFACE_TYPE;
        std::memcpy(variant, &vtUi4, sizeof vtUi4);
        std::memcpy(variant + 8, &type, sizeof type);
    }
    std::memcpy(value, variant, sizeof variant);
    return 0;
}
#endif
