/*
 * Holds the rules for message box answers: which buttons a style offers, which answer stands in
 * when none is given, and how answers map to words and back. The functions keep no state, and the
 * style is reduced to its button bits first, so icon flags make no difference.
 */
#include "win16/boxes.h"

#include <cctype>

namespace win16_boxes {

std::vector<int> buttons(UINT style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

bool allows(int id, UINT style) {
    for (int a : buttons(style))
        if (a == id) return true;
    return false;
}

// Each result must be among the buttons listed for the same style; unknown styles fall to OK in
// both.
int safe_answer(UINT style) {
    switch (style & MB_TYPEMASK) {
    case MB_YESNO: return IDNO;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
    }
}

const char *answer_name(int id) {
    switch (id) {
    case IDOK: return "ok";
    case IDCANCEL: return "cancel";
    case IDABORT: return "abort";
    case IDRETRY: return "retry";
    case IDIGNORE: return "ignore";
    case IDYES: return "yes";
    case IDNO: return "no";
    }
    return "?";
}

// Case and outer blanks are dropped, so " Yes\n" gives IDYES. 0 means no match.
int answer_id(std::string word) {
    for (auto &c : word) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    while (!word.empty() && isspace(static_cast<unsigned char>(word.back()))) word.pop_back();
    while (!word.empty() && isspace(static_cast<unsigned char>(word.front()))) word.erase(0, 1);
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
        if (word == answer_name(id)) return id;
    return 0;
}

}  // namespace win16_boxes
