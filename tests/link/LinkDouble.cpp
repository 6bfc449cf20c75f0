// A recording test double of the server link (ZEMOUSUP64.dll), built into a
// folder of its own so a test can put the monitor beside it. It exports the
// same five functions, logs one line per call, and is scripted by the
// environment:
//   LM_LINKDOUBLE_LOG       file that gets the log lines (UTF-8, appended)
//   LM_LINKDOUBLE_HANDLE    what RtouInitServerW returns (default 0x1234)
//   LM_LINKDOUBLE_REGISTER  what RtouSetWindowCallback returns (default 1)
//   LM_LINKDOUBLE_REQUESTS  requests delivered after RtouSetWindowCallback,
//                           by a thread of the double's own, separated by ';':
//       [DELAY@]BODY[/MODIFIER...]
//       DELAY     milliseconds to wait before this request
//       BODY      a request name (nop, exit, getuser, msgbox, ...), a code
//                 (decimal, negative or 0x hex), either followed by :HEX for
//                 the bytes after the code; or `null` (lParam 0)
//       /wN       post with wParam N instead of 24
//       /send     deliver with SendMessageW instead of PostMessageW
//     The request bytes sit at the start of a zeroed 2048-byte block.
// Log lines:
//   RtouInitServerW "<name exactly>" -> 0x1234
//   RtouSetWindowCallback 0x1234 hwnd=0x... msg=1125 -> 1
//   icons big=1 small=1 big101=1 small101=1
//   deliver 1 code=8 hMessage=0x... wParam=24 post ok
//   RtouResponseMessage 0x1234 0x... 1036 <hex>
//   RtouCloseMessage 0x1234 0x... -> 1
//   RtouCloseServer 0x1234
// A call for a request handle the double never delivered or already saw
// released ends in " unknown"; a call from a thread other than the one that
// called RtouInitServerW ends in " offthread".
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/Records.h"
#include "link/RequestCodes.h"
#include "link/ServerLink.h"
#include "serverlink/NoDestructor.h"
#include "framework/Handle.h"
#include "tools/common/Text.h"

namespace {

// The exported functions forward to a single Double for the process. Registering a window parses
// the plan and starts a thread that passes the address of each request's callback data to the
// window as lParam. The request's memory stays in outstanding_ until the window releases its
// handle or the server is closed, so answering and releasing are matched by handle. The expected
// order is init, register, answers and releases, then close, which ends the thread before it drops
// what is left. Settings are read from the environment at each call, so a test can change them
// between connections.
struct Planned {
    DWORD delayMs = 0;
    bool nullParam = false;
    bool send = false;
    WPARAM wParam = LM_REQUEST_WPARAM;
    std::vector<uint8_t> bytes;
};

// The callback's pRequest points into block, and the window holds the address of callback itself.
// The object is therefore kept behind a unique_ptr, whose moves do not change that address.
struct Delivered {
    LMCALLBACKDATA callback{};
    std::vector<uint8_t> block;
};

std::wstring Env(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

std::string EnvUtf8(const wchar_t* name) { return ToUtf8(Env(name)); }

// Base 0 accepts decimal, a sign, 0x hex, and octal after a leading 0. The whole text must be used
// up, so "12x" is refused. Empty text leaves value untouched, which is how Init and Register keep
// their defaults.
bool ParseNumber(const std::string& text, long long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 0);
    return end != nullptr && *end == '\0';
}

// Bytes appear in memory order, so a 32-bit 1 on this little-endian platform is written as
// 01000000.
std::string Hex(const void* data, size_t size) {
    std::string out;
    char digits[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<const uint8_t*>(data)[i]);
        out += digits;
    }
    return out;
}

// Lower-case hex without padding. Tests compare log lines as text, so the form has to stay the
// same, as in 0x4d53470000000001.
std::string Pointer(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

int CodeOf(const std::string& name) {
    if (const LMREQUESTINFO* info = FindRequestInfo(name)) return info->nCode;
    long long value = 0;
    return ParseNumber(name, value) ? static_cast<int>(value) : LMCMD_NOP;
}

// One item of LM_LINKDOUBLE_REQUESTS; a malformed part falls back to defaults.
Planned ParseItem(std::string item) {
    Planned planned;
    std::vector<std::string> modifiers;
    // Modifiers are cut off from the end, leaving the body for the steps below:
    // "50@getuser/w7/send" yields "send", then "w7", and leaves "50@getuser".
    for (size_t slash; (slash = item.rfind('/')) != std::string::npos;) {
        modifiers.push_back(item.substr(slash + 1));
        item.erase(slash);
    }
    for (const std::string& modifier : modifiers) {
        long long value = 0;
        if (modifier == "send") planned.send = true;
        if (modifier.size() > 1 && modifier[0] == 'w' && ParseNumber(modifier.substr(1), value)) {
            planned.wParam = static_cast<WPARAM>(value);
        }
    }
    // The part up to '@' is removed even when it is no usable number, and the delay then stays 0.
    // "50@getuser" gives 50 ms and "getuser".
    if (const size_t at = item.find('@'); at != std::string::npos) {
        long long delay = 0;
        if (ParseNumber(item.substr(0, at), delay) && delay > 0) planned.delayMs = static_cast<DWORD>(delay);
        item.erase(0, at + 1);
    }
    // Tested after modifiers and delay are gone, so a null request can carry both. Its bytes stay
    // empty, and Deliver does not read them in that case.
    if (item == "null") {
        planned.nullParam = true;
        return planned;
    }
    std::string hex;
    if (const size_t colon = item.find(':'); colon != std::string::npos) {
        hex = item.substr(colon + 1);
        item.erase(colon);
    }
    // Exactly four bytes, because Deliver reads the code back from the start of the bytes with the
    // same size.
    const int32_t code = CodeOf(item);
    planned.bytes.resize(sizeof code);
    std::memcpy(planned.bytes.data(), &code, sizeof code);
    // Takes two digits per byte and ignores an odd last one: "nop:0a0b0" gives 4 + 2 = 6 bytes.
    // The limit of 2048 must match the block in Deliver, which copies all the bytes without
    // checking their number.
    for (size_t i = 0; i + 1 < hex.size() && planned.bytes.size() < 2048; i += 2) {
        planned.bytes.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    }
    return planned;
}

class Double {
public:
    void Log(const std::string& line) {
        const std::wstring path = Env(L"LM_LINKDOUBLE_LOG");
        if (path.empty()) return;
        std::lock_guard lock(logMutex_);
        const CHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return;
        std::string text = line;
        if (initThread_ != 0 && GetCurrentThreadId() != initThread_ && !inDeliveryThread_) text += " offthread";
        text += "\n";
        DWORD written = 0;
        WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }

    uint64_t Init(const wchar_t* name) {
        initThread_ = GetCurrentThreadId();
        long long handle = 0x1234;
        ParseNumber(EnvUtf8(L"LM_LINKDOUBLE_HANDLE"), handle);
        std::string text = "(null)";
        if (name != nullptr) {
            text = '"';
            text += ToUtf8(name);
            text += '"';
        }
        Log("RtouInitServerW " + text + " -> " + Pointer(static_cast<uint64_t>(handle)));
        return static_cast<uint64_t>(handle);
    }

    int32_t Register(uint64_t server, HWND window, uint32_t message) {
        long long result = 1;
        ParseNumber(EnvUtf8(L"LM_LINKDOUBLE_REGISTER"), result);
        Log("RtouSetWindowCallback " + Pointer(server) + " hwnd=" + Pointer(reinterpret_cast<uintptr_t>(window)) +
            " msg=" + std::to_string(message) + " -> " + std::to_string(result));
        LogIcons(window);
        // While a delivery thread is held, a further registration is logged but changes neither
        // window nor plan. These fields are thus written only when no delivery thread is running,
        // which is why Deliver reads them without a lock.
        if (!thread_ && IsWindow(window)) {
            window_ = window;
            message_ = message;
            plan_.clear();
            std::string list = EnvUtf8(L"LM_LINKDOUBLE_REQUESTS");
            // Empty items are skipped, so "getuser;;nop" and "getuser;nop;" both give two
            // requests.
            for (size_t start = 0; start < list.size();) {
                size_t end = list.find(';', start);
                if (end == std::string::npos) end = list.size();
                if (end > start) plan_.push_back(ParseItem(list.substr(start, end - start)));
                start = end + 1;
            }
            if (!plan_.empty()) {
                // The event is manual-reset, so it stays set once Close signals it and no later
                // wait can miss it. It has to exist before the thread starts, because the thread
                // waits on it for its first request.
                stop_ = CHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
                thread_.Reset(CreateThread(nullptr, 0, &Double::DeliveryMain, this, 0, nullptr));
            }
        }
        return static_cast<int32_t>(result);
    }

    // Only logs; the request stays outstanding until Release. An unknown handle also gets 1 as
    // result, so the log line alone tells the two apart, and a second answer appears as a second
    // line.
    int32_t Respond(uint64_t server, uint64_t message, const void* response, uint32_t length) {
        const bool known = IsOutstanding(message);
        Log("RtouResponseMessage " + Pointer(server) + " " + Pointer(message) + " " + std::to_string(length) + " " +
            (response != nullptr ? Hex(response, length) : std::string("(null)")) + (known ? "" : " unknown"));
        return 1;
    }

    // The entry leaves the map under the lock, so a second release of the same handle finds
    // nothing, logs "0 unknown" and returns 0. The request's memory goes when this function
    // returns, so the window must not read it after that.
    int32_t Release(uint64_t server, uint64_t message) {
        std::unique_ptr<Delivered> released;
        {
            std::lock_guard lock(mutex_);
            if (const auto it = outstanding_.find(message); it != outstanding_.end()) {
                released = std::move(it->second);
                outstanding_.erase(it);
            }
        }
        // Logged after the lock has been given up, so mutex_ is not held during the file write.
        Log("RtouCloseMessage " + Pointer(server) + " " + Pointer(message) + " -> " + (released ? "1" : "0 unknown"));
        return released ? 1 : 0;
    }

    int32_t Close(uint64_t server) {
        Log("RtouCloseServer " + Pointer(server));
        // The thread is ended before the map is cleared, since it could otherwise add another
        // request afterwards. Resetting thread_ also lets a later Register start a new plan.
        if (thread_) {
            SetEvent(stop_.Get());
            WaitForSingleObject(thread_.Get(), INFINITE);
            thread_.Reset();
        }
        std::lock_guard lock(mutex_);
        outstanding_.clear();
        return 1;
    }

private:
    // A null delivery adds nothing to the map, so handle 0 counts as unknown.
    bool IsOutstanding(uint64_t message) {
        std::lock_guard lock(mutex_);
        return outstanding_.contains(message);
    }

    // big101/small101: the icon shows icon 101 of the program at its own size
    // (the program loads its icons at the sizes of the window's DPI).
    void LogIcons(HWND window) {
        if (!IsWindow(window)) return;
        // WM_GETICON returns icons that stay with the window, so they are not destroyed here,
        // unlike the one Shows101 loads.
        const auto big = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0));
        const auto small = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
        Log(std::string("icons big=") + (big != nullptr ? "1" : "0") + " small=" + (small != nullptr ? "1" : "0") +
            " big101=" + (Shows101(big) ? "1" : "0") + " small101=" + (Shows101(small) ? "1" : "0"));
    }

    // The colour pixels of an icon and its size; empty when there is none.
    struct IconPixels {
        // The comparison covers the size as well as the bits, since two icons of different shape
        // could hold equally many bytes.
        LONG w = 0, h = 0;
        std::vector<uint8_t> bits;
        bool operator==(const IconPixels&) const = default;
    };
    static IconPixels PixelsOf(HICON icon) {
        IconPixels out;
        ICONINFO info{};
        if (!icon || !GetIconInfo(icon, &info)) return out;
        BITMAP bm{};
        // An icon without a colour bitmap leaves the result empty, which Shows101 treats as no
        // match.
        if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bm, &bm)) {
            out.w = bm.bmWidth;
            out.h = bm.bmHeight;
            // Rows are counted in bytes including their padding: 32 rows of 32 pixels at 4 bytes
            // each give 128 * 32 = 4096.
            out.bits.resize(static_cast<size_t>(bm.bmWidthBytes) * static_cast<size_t>(bm.bmHeight));
            GetBitmapBits(info.hbmColor, static_cast<LONG>(out.bits.size()), out.bits.data());
        }
        // GetIconInfo creates both bitmaps for the caller, so each has to be deleted here, whether
        // or not its pixels could be read.
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        return out;
    }
    static bool Shows101(HICON icon) {
        const IconPixels shown = PixelsOf(icon);
        // Without this, two icons whose pixels could not be read would compare as equal.
        if (shown.bits.empty()) return false;
        // A null module name means the running program, not this DLL, so resource 101 comes from
        // the monitor or test. It is loaded at the size shown, as another size would give
        // different pixels.
        const auto icon101 = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON,
                                                           shown.w, shown.h, LR_DEFAULTCOLOR));
        const bool same = icon101 && PixelsOf(icon101) == shown;
        if (icon101) DestroyIcon(icon101);
        return same;
    }

    static DWORD WINAPI DeliveryMain(void* self) noexcept {
        try {
            static_cast<Double*>(self)->Deliver();
        } catch (...) {
            // Nothing may escape into the thread start.
        }
        return 0;
    }

    // Walks through the plan in order and stops early once Close signals. Requests already handed
    // over stay in outstanding_ for the window to release.
    void Deliver() {
        inDeliveryThread_ = true;
        int number = 0;
        for (const Planned& planned : plan_) {
            ++number;
            // Serves as both delay and stop check. A delay of 0 still looks at the event, so
            // closing also ends a plan that has no pauses.
            if (WaitForSingleObject(stop_.Get(), planned.delayMs) == WAIT_OBJECT_0) return;
            LPARAM lParam = 0;
            uint64_t handle = 0;
            int32_t code = 0;
            if (!planned.nullParam) {
                auto request = std::make_unique<Delivered>();
                request->block.assign(2048, 0);
                std::memcpy(request->block.data(), planned.bytes.data(), planned.bytes.size());
                std::memcpy(&code, planned.bytes.data(), sizeof code);
                // The low part is the position in the plan, counted from 1 and including null
                // items. In "null;nop" the nop therefore gets 0x4d53470000000002.
                handle = 0x4D53470000000000ull + static_cast<uint64_t>(number);
                request->callback.hMessage = handle;
                request->callback.pRequest = request->block.data();
                lParam = reinterpret_cast<LPARAM>(&request->callback);
                // The request must be in the map before the message goes out, because the window
                // may answer and release it at once. The lock ends with this block: held during
                // SendMessageW, it would block the window's Release while this thread waits for
                // the window.
                std::lock_guard lock(mutex_);
                outstanding_.emplace(handle, std::move(request));
            }
            // Built from local copies before delivery, since the request may already be released
            // when the line is logged.
            const std::string head = "deliver " + std::to_string(number) + " code=" + std::to_string(code) +
                                     " hMessage=" + Pointer(handle) + " wParam=" + std::to_string(planned.wParam);
            if (planned.send) {
                // Returns only when the window has handled the request, so this deliver line
                // follows the answer logged during that handling. A posted request gives no such
                // order.
                SendMessageW(window_, message_, planned.wParam, lParam);
                Log(head + " send done");
            } else {
                const bool posted = PostMessageW(window_, message_, planned.wParam, lParam) != FALSE;
                Log(head + (posted ? " post ok" : " post failed"));
            }
        }
    }

    std::mutex logMutex_;
    // Guards outstanding_, which the delivery thread fills while the window's thread looks up and
    // removes entries.
    std::mutex mutex_;
    std::map<uint64_t, std::unique_ptr<Delivered>> outstanding_;
    std::vector<Planned> plan_;
    HWND window_ = nullptr;
    UINT message_ = 0;
    DWORD initThread_ = 0;
    // One flag per thread, so setting it in Deliver does not exempt any other thread from the
    // offthread mark.
    static thread_local bool inDeliveryThread_;
    CHandle stop_;
    CHandle thread_;
};

thread_local bool Double::inDeliveryThread_ = false;

// Never destroyed: at process exit the delivery thread is already gone.
Double& TheDouble() {
    static NoDestructor<Double> instance;
    return instance.get();
}

}  // namespace

extern "C" {

// No exception may cross the C interface into the calling module, so a failure comes back as 0.
// The other four exports do the same.
uint64_t RtouInitServerW(const wchar_t* pszServerName) {
    try {
        return TheDouble().Init(pszServerName);
    } catch (...) {
        return 0;
    }
}

// The server handle is only logged, here and in the calls below; it is not compared with the value
// that Init returned.
int32_t RtouSetWindowCallback(uint64_t hServer, HWND hWnd, uint32_t nMsg) {
    try {
        return TheDouble().Register(hServer, hWnd, nMsg);
    } catch (...) {
        return 0;
    }
}

int32_t RtouResponseMessage(uint64_t hServer, uint64_t hMessage, const void* pResponse, uint32_t nLength) {
    try {
        return TheDouble().Respond(hServer, hMessage, pResponse, nLength);
    } catch (...) {
        return 0;
    }
}

int32_t RtouCloseMessage(uint64_t hServer, uint64_t hMessage) {
    try {
        return TheDouble().Release(hServer, hMessage);
    } catch (...) {
        return 0;
    }
}

int32_t RtouCloseServer(uint64_t hServer) {
    try {
        return TheDouble().Close(hServer);
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
