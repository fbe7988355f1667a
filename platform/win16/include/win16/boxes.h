// What the message-box styles offer, shared by the back ends and the console host: the buttons
// of a style, the safe answer, and the answer words of OVARINE_ANSWERS and OVCON_AUTOANSWER.
#pragma once

#include "win16/windows.h"

#include <string>
#include <vector>

namespace win16_boxes {

std::vector<int> buttons(UINT style);  // button ids of the style, left to right
bool allows(int id, UINT style);
int safe_answer(UINT style);      // No for Yes/No, Cancel where there is one, Abort, else OK
const char *answer_name(int id);  // "yes", "ok" ...; "?" for others
int answer_id(std::string word);  // 0 when the word names no answer (case and blanks ignored)

}  // namespace win16_boxes
