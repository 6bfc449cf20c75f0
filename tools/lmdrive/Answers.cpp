#include "tools/lmdrive/Answers.h"

#include <cstring>

#include "link/Records.h"
#include "link/RequestCodes.h"

namespace {

// One decoded field: an integer or a text slot at a byte offset.
struct AnswerField {
    const char* name;
    size_t offset;
    bool text;
};

std::vector<AnswerField> FieldsOf(int32_t code) {
    std::vector<AnswerField> fields{{"nHandled", offsetof(LMRESPONSE, nHandled), false}};
    switch (code) {
    case LMCMD_MSGBOX: fields.push_back({"result", offsetof(LMRESPONSE, nValue), false}); break;
    case LMCMD_TAPECHECK:
    case LMCMD_DAKOKUCHECK:
    case LMCMD_SUMIJICHECK:
        fields.push_back({"nResult", offsetof(LMRESPONSE, check.nResult), false});
        fields.push_back({"bNoDisplay", offsetof(LMRESPONSE, check.bNoDisplay), false});
        fields.push_back({"computerName", offsetof(LMRESPONSE, check.szComputerName), true});
        fields.push_back({"userName", offsetof(LMRESPONSE, check.szUserName), true});
        break;
    case LMCMD_GETUSER:
        fields.push_back({"computerName", offsetof(LMRESPONSE, user.szComputerName), true});
        fields.push_back({"userName", offsetof(LMRESPONSE, user.szUserName), true});
        break;
    case LMCMD_GETCANCEL: fields.push_back({"cancel", offsetof(LMRESPONSE, nValue), false}); break;
    case LMCMD_REPRINT: fields.push_back({"choice", offsetof(LMRESPONSE, nValue), false}); break;
    case LMCMD_VIEWER_STATUS: fields.push_back({"status", offsetof(LMRESPONSE, nValue), false}); break;
    case LMCMD_VIEWER_CLOSED: fields.push_back({"closed", offsetof(LMRESPONSE, nValue), false}); break;
    default: break;
    }
    return fields;
}

bool ReadInt(const std::vector<uint8_t>& answer, size_t offset, int32_t& value) {
    if (offset + sizeof value > answer.size()) return false;
    std::memcpy(&value, answer.data() + offset, sizeof value);
    return true;
}

// A name slot up to its terminator, never past the slot or the answer.
bool ReadSlot(const std::vector<uint8_t>& answer, size_t offset, std::wstring& text) {
    if (offset + LM_TEXT_SLOT * sizeof(wchar_t) > answer.size()) return false;
    text.clear();
    for (size_t i = 0; i < LM_TEXT_SLOT; ++i) {
        wchar_t unit = 0;
        std::memcpy(&unit, answer.data() + offset + i * sizeof unit, sizeof unit);
        if (unit == L'\0') break;
        text += unit;
    }
    return true;
}

}  // namespace

void DecodeAnswer(int32_t code, const std::vector<uint8_t>& answer, JsonObject& json) {
    for (const AnswerField& field : FieldsOf(code)) {
        if (field.text) {
            std::wstring text;
            if (ReadSlot(answer, field.offset, text)) json.Text(field.name, text);
        } else {
            int32_t value = 0;
            if (ReadInt(answer, field.offset, value)) json.Int(field.name, value);
        }
    }
}

std::wstring DescribeAnswer(int32_t code, const std::vector<uint8_t>& answer) {
    std::wstring out;
    for (const AnswerField& field : FieldsOf(code)) {
        std::wstring value;
        if (field.text) {
            if (!ReadSlot(answer, field.offset, value)) continue;
            value.insert(value.begin(), L'"');
            value += L'"';
        } else {
            int32_t number = 0;
            if (!ReadInt(answer, field.offset, number)) continue;
            value = std::to_wstring(number);
        }
        if (!out.empty()) out += L' ';
        for (const char* c = field.name; *c != '\0'; ++c) out += static_cast<wchar_t>(*c);
        out += L'=' + value;
    }
    return out;
}

std::vector<AnswerValue> AnswerValues(int32_t code, const std::vector<uint8_t>& answer) {
    std::vector<AnswerValue> values;
    for (const AnswerField& field : FieldsOf(code)) {
        AnswerValue value;
        value.name = field.name;
        value.isText = field.text;
        const bool read =
            field.text ? ReadSlot(answer, field.offset, value.text) : ReadInt(answer, field.offset, value.number);
        if (read) values.push_back(std::move(value));
    }
    return values;
}
