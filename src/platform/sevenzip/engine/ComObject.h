#pragma once
// Reference counting and interface lookup for the objects we hand to the engine, a
// guard that keeps exceptions from reaching the engine, and a holder for the engine's
// objects. The engine calls AddRef/Release from its worker threads too, so the count
// is atomic.
#include "platform/sevenzip/engine/EngineInterfaces.h"
#include <atomic>
#include <exception>
#include <initializer_list>
#include <new>
#include <utility>

namespace sevenzip {

template <class Interface>
class ComObject : public Interface {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    engine::ULONG AddRef() noexcept override { return ++fRefCount; }
    engine::ULONG Release() noexcept override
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
    engine::HRESULT answerQuery(const GUID& iid, void** object, std::initializer_list<GUID> implemented) noexcept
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

// The answer of body() to the engine, where body may throw: no exception reaches the
// engine. A failed allocation becomes E_OUTOFMEMORY; any other exception E_FAIL, after
// keep(its what() text) where that can still be done. Either code ends the engine's work.
template <class Body, class Keep>
engine::HRESULT answerWithoutThrowing(Body&& body, Keep&& keep) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return engine::E_OUTOFMEMORY;
    } catch (const std::exception& error) {
        try {
            keep(error.what());
        } catch (...) {
            // the message is lost; the code still ends the work
        }
    } catch (...) {
    }
    return engine::E_FAIL;
}

// Owns one reference to an engine interface.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(Interface* adopted) : fObject(adopted) {}
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : fObject(std::exchange(other.fObject, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            fObject = std::exchange(other.fObject, nullptr);
        }
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset()
    {
        if (fObject)
            std::exchange(fObject, nullptr)->Release();
    }
    Interface* get() const { return fObject; }
    // Hands the reference over to the caller (to give it to the engine).
    Interface* release() { return std::exchange(fObject, nullptr); }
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
