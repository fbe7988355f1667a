// The help file format, OVARINE.HLP, read by the help viewer.
//
//   OVARINE HELP                    first line, always
//   ; a comment                     ignored anywhere outside a topic's text
//   @contents 29                    topic that HELP_CONTENTS shows (default: the first topic)
//   @index 26000                    topic the viewer's Index button shows (default: none)
//   #26000 Index                    a topic: '#', its context number, a blank, its title
//   text lines ...                  its text, up to the next topic; blank lines part paragraphs,
//                                   and the lines of a paragraph flow together
//   >60 Apply Filter                a line of its own that leads to topic 60
//   ##text                          a text line that begins with '#'
//
// Texts are in the Windows character set (Latin-1) with CR LF or LF line ends.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace win16qt {

struct HelpTopic {
    long context = 0;
    std::string title;
    std::string text;
};

struct HelpFile {
    std::vector<HelpTopic> topics;  // in file order
    long contents = 0;              // context of the contents topic
    long index = 0;                 // context of the index topic, 0 when there is none
    const HelpTopic *find(long context) const;
};

// Parses the text of a help file; false with a reason when it is not one.
bool help_parse(const std::string &text, HelpFile &out, std::string &error);

// The links of a topic's text, in order: the topic each leads to and its text.
std::vector<std::pair<long, std::string>> help_links(const std::string &text);

}  // namespace win16qt
