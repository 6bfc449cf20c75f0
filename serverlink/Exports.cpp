// The five exports of the server link. Every connection lives in a registry
// under a handle that only a lookup turns back into the connection, so a
// forged, stale or zero handle makes a call fail without touching anything.
#include <map>
#include <memory>
#include <mutex>

#include "link/ServerLink.h"
#include "serverlink/Connection.h"
#include "serverlink/LinkFrame.h"
#include "serverlink/NoDestructor.h"

namespace {

class Registry {
public:
    uint64_t Add(std::shared_ptr<Connection> connection) {
        std::lock_guard lock(mutex_);
        const uint64_t handle = next_++;
        live_.emplace(handle, std::move(connection));
        return handle;
    }
    std::shared_ptr<Connection> Find(uint64_t handle) {
        std::lock_guard lock(mutex_);
        const auto it = live_.find(handle);
        return it == live_.end() ? nullptr : it->second;
    }
    std::shared_ptr<Connection> Remove(uint64_t handle) {
        std::lock_guard lock(mutex_);
        const auto it = live_.find(handle);
        if (it == live_.end()) return nullptr;
        auto connection = std::move(it->second);
        live_.erase(it);
        return connection;
    }

private:
    std::mutex mutex_;
    uint64_t next_ = 0x4C4B000000000001ull;  // tagged, counts up, never reused
    std::map<uint64_t, std::shared_ptr<Connection>> live_;
};

// The registry outlives everything: at process exit the reader threads are
// already gone, perhaps while holding a connection's lock, so tearing the
// connections down then could hang. The system reclaims it all anyway.
Registry& TheRegistry() {
    static NoDestructor<Registry> registry;
    return registry.get();
}

// A reader thread runs this module's code: keep the module loaded for the
// life of the process even if whoever loaded it frees it.
void PinModule() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&PinModule), &self);
}

}  // namespace

extern "C" {

uint64_t RtouInitServerW(const wchar_t* pszServerName) {
    try {
        if (pszServerName == nullptr) return 0;
        // Measure at most one unit past the longest name the link accepts.
        const size_t length = wcsnlen(pszServerName, lmlink::kMaxServerName + 1);
        std::shared_ptr<Connection> connection = Connection::Open(std::wstring_view(pszServerName, length));
        if (!connection) return 0;
        PinModule();
        return TheRegistry().Add(std::move(connection));
    } catch (...) {
        return 0;
    }
}

int32_t RtouSetWindowCallback(uint64_t hServer, HWND hWnd, uint32_t nMsg) {
    try {
        const auto connection = TheRegistry().Find(hServer);
        return connection && connection->Register(hWnd, nMsg) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t RtouResponseMessage(uint64_t hServer, uint64_t hMessage, const void* pResponse, uint32_t nLength) {
    try {
        const auto connection = TheRegistry().Find(hServer);
        return connection && connection->Respond(hMessage, pResponse, nLength) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t RtouCloseMessage(uint64_t hServer, uint64_t hMessage) {
    try {
        const auto connection = TheRegistry().Find(hServer);
        return connection && connection->Release(hMessage) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t RtouCloseServer(uint64_t hServer) {
    try {
        const auto connection = TheRegistry().Remove(hServer);
        if (!connection) return 0;
        connection->Close();
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
