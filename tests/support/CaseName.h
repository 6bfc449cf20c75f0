// The name of a case of a parameterised test, from its row's `name` (a
// string or a wide string): every character that is not an ASCII letter or
// digit becomes '_', as GoogleTest wants. Pass CaseName() as the last
// argument of INSTANTIATE_TEST_SUITE_P.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

struct CaseName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return Clean(Text(info.param));
    }

private:
    template <class Row>
    static std::wstring Text(const Row& row) {
        if constexpr (requires { row.name; }) {
            return Text(row.name);
        } else if constexpr (std::is_convertible_v<const Row&, std::wstring_view>) {
            return std::wstring(std::wstring_view(row));
        } else {
            const std::string_view narrow(row);
            return std::wstring(narrow.begin(), narrow.end());
        }
    }
    static std::string Clean(const std::wstring& text) {
        std::string name;
        for (const wchar_t c : text) {
            const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
            name += plain ? static_cast<char>(c) : '_';
        }
        return name;
    }
};
