// Resource ids of the framework tests' templates and strings.
#pragma once

#define IDD_FW_BOUND 101            // every control the test dialog binds
#define IDD_FW_UNBOUND_VISIBLE 102  // lacks IDC_FW_CHECK; style WS_VISIBLE
#define IDD_FW_UNBOUND_HIDDEN 103   // lacks IDC_FW_CHECK; no WS_VISIBLE
#define IDD_FW_LIBRARY_ONLY 104     // only in the language library
#define IDD_FW_MISSING 199          // in no module

#define IDC_FW_CHECK 1001
#define IDC_FW_LABEL 1002
#define IDC_FW_ACTION 1003
#define IDC_FW_OTHER 1004

#define IDS_FW_PLAIN 201
#define IDS_FW_JAPANESE 202
#define IDS_FW_KATAKANA 203
#define IDS_FW_MM 204
#define IDS_FW_PAD 205
#define IDS_FW_SENTENCE 206
#define IDS_FW_LIBRARY_ONLY 207  // only in the language library
#define IDS_FW_MISSING 299
