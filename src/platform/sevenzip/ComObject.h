#pragma once
// Reference counting and interface lookup for the objects we hand to the engine, and
// a holder for the engine's objects. The engine calls AddRef/Release from its worker
// threads too, so the count is atomic.
#include "platform/sevenzip/EngineInterfaces.h"
#include <atomic>
#include <initializer_list>
#include <utility>

namespace sevenzip {

template <class Interface>
class ComObject : public Interface {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    engine::ULONG AddRef() override { return ++fRefCount; }
    engine::ULONG Release() override
    {
        const engine::ULONG remaining = --fRefCount;
        if (remaining == 0)
            delete this;
        return remaining;
    }

protected:
    virtual ~ComObject() = default; // its slot follows the interface's own

    // Answers QueryInterface for the identifiers this object implements; every other
    // one, the password interfaces among them, is E_NOINTERFACE.
    engine::HRESULT answerQuery(const GUID& iid, void** object, std::initializer_list<GUID> implemented)
    {
        if (!object)
            return engine::E_INVALIDARG;
        for (const GUID& id : implemented) {
            if (id == iid) {
                *object = static_cast<Interface*>(this);
                AddRef();
                return engine::S_OK;
            }
        }
        *object = nullptr;
        return engine::E_NOINTERFACE;
    }

private:
    std::atomic<engine::ULONG> fRefCount{1}; // the creator's reference
};

// Owns one reference to an engine interface.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(Interface* adopted) : fObject(adopted) {}
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : fObject(std::exchange(other.fObject, nullptr)) {}
    ~ComPtr() { reset(); }

    void reset()
    {
        if (fObject)
            std::exchange(fObject, nullptr)->Release();
    }
    Interface* get() const { return fObject; }
    Interface* operator->() const { return fObject; }
    explicit operator bool() const { return fObject != nullptr; }
    // For calls that hand back a new reference.
    void** out()
    {
        reset();
        return reinterpret_cast<void**>(&fObject);
    }

private:
    Interface* fObject = nullptr;
};

} // namespace sevenzip
