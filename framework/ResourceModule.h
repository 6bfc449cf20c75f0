// The module every resource (dialog templates, strings, icons) is loaded from:
// the executable itself, or a language resource library beside it.
//
// A library replaces what it holds, and only what it can safely give: a
// resource it lacks, or a string whose conversions read other arguments than
// the executable's, comes from the executable, as the system's own language
// fallback does. Every load asks AfxFindResourceHandle or
// AfxFindStringResourceHandle which module to take.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// The resource module; the executable until a language library is selected.
HINSTANCE AfxGetResourceHandle() noexcept;
void AfxSetResourceHandle(HINSTANCE h) noexcept;

// The module to load resource `name` of `type` from (RT_DIALOG, RT_GROUP_ICON):
// the resource module when it holds it, else the executable (which may lack it
// too: then the load fails as before).
HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type) noexcept;
// The module to load string-table entry `id` from: the resource module when
// its entry is not empty and, where the executable has the entry too, reads the
// same arguments (SameConversions), else the executable. A format taken from a
// library thus never reads an argument as something it is not.
HINSTANCE AfxFindStringResourceHandle(UINT id);

// Three-letter language abbreviations to try, in order: the user's interface
// language, its primary language, the system's interface language, its
// primary language, then "LOC". A language without an abbreviation is left
// out; the list keeps repeats, which cost one more failed load at most.
std::vector<std::wstring> LanguageLibraryCandidates(LANGID userUiLanguage, LANGID systemUiLanguage);
// The same for the interface languages of this user and this machine.
std::vector<std::wstring> LanguageLibraryCandidates();

// "<exe path without extension><abbreviation>.dll" for each candidate; the first
// that loads as a resource library is returned (null when none loads), and
// its path is put in *pPath when given.
HINSTANCE LoadLanguageResourceLibrary(const std::wstring& exePath, const std::vector<std::wstring>& candidates,
                                      std::wstring* pPath = nullptr);

// Base instance initialisation: selects the first language library that loads
// for this executable, else keeps the executable's own resources.
void AfxSelectResourceModule();
