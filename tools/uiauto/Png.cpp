// PNG files through the Windows Imaging Component (present in Windows and in
// Wine's windowscodecs): 32-bit BGRA in and out.
#include "tools/uiauto/UiAuto.h"

#include <objbase.h>
#include <wincodec.h>

#include <limits>
#include <utility>

namespace uiauto {
namespace {

// Owns one COM interface reference.
template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ~ComPtr() {
        // Null when the call that should have filled the pointer failed or was never reached, so
        // early returns need no clean-up of their own.
        if (m_p) m_p->Release();
    }
    // A copy would release the same reference a second time.
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* operator->() const noexcept { return m_p; }
    T* Get() const noexcept { return m_p; }
    // For functions that hand out a new reference; the pointer must be empty.
    T** Put() noexcept { return &m_p; }
    void** PutVoid() noexcept { return reinterpret_cast<void**>(&m_p); }

private:
    T* m_p = nullptr;
};

// COM for the current thread, for this object's lifetime. A thread that has
// COM already in another mode keeps it (RPC_E_CHANGED_MODE): WIC works there
// too, and that thread's owner uninitialises it.
class ComScope {
public:
    // A success, S_FALSE for an already initialised thread included, must be balanced by one
    // CoUninitialize; a failure must not be. That is why the result is kept until the destructor.
    ComScope() noexcept : m_hr(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(m_hr)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool Ok() const noexcept { return SUCCEEDED(m_hr) || m_hr == RPC_E_CHANGED_MODE; }

private:
    HRESULT m_hr;
};

bool CreateFactory(ComPtr<IWICImagingFactory>& factory) {
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      factory.PutVoid()));
}

}  // namespace

bool SavePng(const Image& img, const std::wstring& path) {
    // WritePixels is told to read w * h pixels, so a vector of another length would be read past
    // its end or saved incompletely.
    if (img.w <= 0 || img.h <= 0 || img.px.size() != static_cast<size_t>(img.w) * static_cast<size_t>(img.h))
        return false;
    // WIC takes the buffer size in bytes as a UINT. The limit is 1073741823 pixels: 32768 x 32768
    // is one more and is refused.
    if (img.px.size() > std::numeric_limits<UINT>::max() / sizeof(uint32_t)) return false;
    // Declared before the interface pointers, hence destroyed after them: each must be released
    // before COM is uninitialised.
    ComScope com;
    if (!com.Ok()) return false;
    ComPtr<IWICImagingFactory> factory;
    if (!CreateFactory(factory)) return false;

    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> props;
    // The order matters, as each step uses what an earlier one produced; the first failure skips
    // the rest. The frame accepts a size and a format only after its Initialize.
    if (FAILED(factory->CreateStream(stream.Put())) ||
        FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Put())) ||
        FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.Put(), props.Put())) || FAILED(frame->Initialize(props.Get())) ||
        FAILED(frame->SetSize(static_cast<UINT>(img.w), static_cast<UINT>(img.h))))
        return false;
    // SetPixelFormat writes back the format the encoder will really use. Anything but BGRA would
    // make it misread the bytes passed below.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat32bppBGRA) return false;
    const UINT stride = static_cast<UINT>(img.w) * sizeof(uint32_t);
    // WritePixels takes a non-const buffer but only reads it.
    auto* bytes = reinterpret_cast<BYTE*>(const_cast<uint32_t*>(img.px.data()));
    // The frame has to be committed before the encoder; without both commits the PNG is not
    // complete.
    return SUCCEEDED(frame->WritePixels(static_cast<UINT>(img.h), stride, stride * static_cast<UINT>(img.h), bytes)) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

bool LoadPng(const std::wstring& path, Image& out) {
    ComScope com;
    if (!com.Ok()) return false;
    ComPtr<IWICImagingFactory> factory;
    if (!CreateFactory(factory)) return false;

    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICBitmapSource> bgra;
    // A PNG may be stored as palette, grey or 24-bit; the conversion gives every source the one
    // layout that Image holds.
    if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  decoder.Put())) ||
        FAILED(decoder->GetFrame(0, frame.Put())) ||
        FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.Get(), bgra.Put())))
        return false;
    UINT w = 0, h = 0;
    // The zero tests come first because w is a divisor further on. The limits keep the stride
    // within int and stride * h within UINT: for w = 1000 the stride is 4000 and h may reach
    // 1073741.
    if (FAILED(bgra->GetSize(&w, &h)) || w == 0 || h == 0 ||
        w > static_cast<UINT>(std::numeric_limits<int>::max()) / sizeof(uint32_t) ||
        h > std::numeric_limits<UINT>::max() / (w * sizeof(uint32_t)))
        return false;
    Image img;
    img.w = static_cast<int>(w);
    img.h = static_cast<int>(h);
    img.px.resize(static_cast<size_t>(w) * h);
    const UINT stride = w * sizeof(uint32_t);
    if (FAILED(bgra->CopyPixels(nullptr, stride, stride * h, reinterpret_cast<BYTE*>(img.px.data())))) return false;
    // Assigned only after everything succeeded, so a failed load leaves the caller's picture as it
    // was.
    out = std::move(img);
    return true;
}

}  // namespace uiauto
