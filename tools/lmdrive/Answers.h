// Reading an answer (the 1036-byte LMRESPONSE) by the code of its request.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lmdrive/Json.h"

// Adds nHandled and the fields the code's answer carries:
//   MSGBOX result; TAPECHECK, DAKOKUCHECK, SUMIJICHECK nResult, bNoDisplay,
//   computerName, userName; GETUSER computerName, userName; GETCANCEL cancel;
//   REPRINT choice; VIEWER_STATUS status; VIEWER_CLOSED closed.
// An answer shorter than a field leaves that field out.
void DecodeAnswer(int32_t code, const std::vector<uint8_t>& answer, JsonObject& json);

// The same fields as a short readable text: "nHandled=1 result=6".
std::wstring DescribeAnswer(int32_t code, const std::vector<uint8_t>& answer);

// The same fields one by one, for `expect`: a number, or the slot's text.
struct AnswerValue {
    std::string name;
    bool isText = false;
    int32_t number = 0;
    std::wstring text;
};
std::vector<AnswerValue> AnswerValues(int32_t code, const std::vector<uint8_t>& answer);
