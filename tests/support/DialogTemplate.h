// Test support: extended dialog templates (DLGTEMPLATEEX) read back from a
// module's resources, field by field, so tests can compare a compiled template
// with the table it was written from.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A name-or-ordinal field of a template (menu, class, caption, control text).
struct TemplateName {
    uint16_t ordinal = 0;  // non-zero when the field is an ordinal
    std::wstring text;     // the string when it is not
};

struct DialogItemTemplate {
    uint32_t helpId = 0;
    uint32_t exStyle = 0;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    int32_t id = 0;
    TemplateName windowClass;
    TemplateName text;
    std::vector<uint8_t> creationData;

    // The control's class as a name: the predefined ordinals 0x80 to 0x85 map
    // to "Button", "Edit", "Static", "ListBox", "ScrollBar" and "ComboBox".
    std::wstring ClassName() const;
};

struct DialogTemplate {
    uint32_t helpId = 0;
    uint32_t exStyle = 0;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    TemplateName menu;
    TemplateName windowClass;
    TemplateName title;
    // Present when the style has DS_SETFONT (which DS_SHELLFONT includes).
    uint16_t pointSize = 0;
    uint16_t weight = 0;
    uint8_t italic = 0;
    uint8_t charset = 0;
    std::wstring typeface;
    std::vector<DialogItemTemplate> items;
};

// Parses an extended dialog template of `size` bytes. False when the data is
// not a DLGTEMPLATEEX or any field runs past the end.
bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate& out);

// Finds dialog template `id` in `module` and parses it; false when there is
// none or it does not parse.
bool LoadDialogTemplate(HMODULE module, UINT id, DialogTemplate& out);
