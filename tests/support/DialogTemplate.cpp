/*
 * Turns an extended dialog template, the binary form Windows keeps in resources, into plain
 * structures that tests can inspect. LoadDialogTemplate finds the resource in a module and passes
 * its bytes and size to ParseDialogTemplate, which reads the header, the optional font block and
 * then each control through ReadItem. All of them share one Reader, whose position moves forward
 * only, so fields must be read in exactly their stored order.
 */
#include "tests/support/DialogTemplate.h"

#include <cstring>

namespace {

// A bounds-checked reader over the template's bytes; every read fails once
// the data runs out.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    template <class T>
    bool Read(T& value) {
        // AlignTo4 can move the position past the end, for example from 30 to 32 in 30 bytes. The
        // first test catches that before the unsigned subtraction would wrap to a huge remainder.
        if (m_pos > m_size || m_size - m_pos < sizeof(T)) return false;
        std::memcpy(&value, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return true;
    }
    bool ReadString(std::wstring& text) {
        text.clear();
        for (;;) {
            uint16_t unit = 0;
            if (!Read(unit)) return false;
            if (unit == 0) return true;
            text.push_back(static_cast<wchar_t>(unit));
        }
    }
    // 0x0000: empty; 0xFFFF followed by an ordinal; otherwise a string.
    bool ReadName(TemplateName& name) {
        name = TemplateName{};
        uint16_t first = 0;
        // Peek leaves the unit in place, because for a string it is already the first character.
        // An empty name goes to ReadString too, which consumes its terminator.
        if (!Peek(first)) return false;
        if (first == 0xFFFF) {
            m_pos += 2;
            return Read(name.ordinal);
        }
        return ReadString(name.text);
    }
    bool ReadBytes(size_t n, std::vector<uint8_t>& bytes) {
        if (m_pos > m_size || m_size - m_pos < n) return false;
        bytes.assign(m_data + m_pos, m_data + m_pos + n);
        m_pos += n;
        return true;
    }
    // Rounds up, counted from the start of the template: 26 becomes 28, and 28 stays.
    void AlignTo4() { m_pos = (m_pos + 3) & ~static_cast<size_t>(3); }

private:
    bool Peek(uint16_t& value) const {
        if (m_pos > m_size || m_size - m_pos < 2) return false;
        std::memcpy(&value, m_data + m_pos, 2);
        return true;
    }
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

bool ReadItem(Reader& r, DialogItemTemplate& item) {
    // Each control starts on a four-byte boundary, but the strings or data before it can end off
    // one.
    r.AlignTo4();
    uint16_t extra = 0;
    if (!r.Read(item.helpId) || !r.Read(item.exStyle) || !r.Read(item.style) || !r.Read(item.x) || !r.Read(item.y) ||
        !r.Read(item.cx) || !r.Read(item.cy) || !r.Read(item.id) || !r.ReadName(item.windowClass) ||
        !r.ReadName(item.text) || !r.Read(extra))
        return false;
    return r.ReadBytes(extra, item.creationData);
}

}  // namespace

std::wstring DialogItemTemplate::ClassName() const {
    // Ordinal 0 means the class was given by name. Codes outside the predefined six appear in
    // decimal, so 0x86 gives "#134".
    switch (windowClass.ordinal) {
    case 0: return windowClass.text;
    case 0x80: return L"Button";
    case 0x81: return L"Edit";
    case 0x82: return L"Static";
    case 0x83: return L"ListBox";
    case 0x84: return L"ScrollBar";
    case 0x85: return L"ComboBox";
    default: return L"#" + std::to_wstring(windowClass.ordinal);
    }
}

bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate& out) {
    // Clears earlier results first. A later failure leaves out partly filled, so its content
    // counts only when true is returned.
    out = DialogTemplate{};
    if (!data) return false;
    Reader r(static_cast<const uint8_t*>(data), size);
    uint16_t version = 0, signature = 0, count = 0;
    // A classic template has no such version and signature pair at its start and is refused.
    if (!r.Read(version) || !r.Read(signature) || version != 1 || signature != 0xFFFF) return false;
    if (!r.Read(out.helpId) || !r.Read(out.exStyle) || !r.Read(out.style) || !r.Read(count) || !r.Read(out.x) ||
        !r.Read(out.y) || !r.Read(out.cx) || !r.Read(out.cy) || !r.ReadName(out.menu) || !r.ReadName(out.windowClass) ||
        !r.ReadName(out.title))
        return false;
    // The font block is there exactly when DS_SETFONT is set (DS_SHELLFONT
    // includes it); DS_FIXEDSYS alone brings none.
    if (out.style & DS_SETFONT) {
        if (!r.Read(out.pointSize) || !r.Read(out.weight) || !r.Read(out.italic) || !r.Read(out.charset) ||
            !r.ReadString(out.typeface))
            return false;
    }
    // On a failure partway, the controls not yet reached keep their default values.
    out.items.resize(count);
    for (DialogItemTemplate& item : out.items)
        if (!ReadItem(r, item)) return false;
    return true;
}

bool LoadDialogTemplate(HMODULE module, UINT id, DialogTemplate& out) {
    // If the resource is not found or cannot be loaded, out keeps its old content, because the
    // parser that clears it never runs.
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
    if (!info) return false;
    HGLOBAL loaded = ::LoadResource(module, info);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    return data && ParseDialogTemplate(data, ::SizeofResource(module, info), out);
}
