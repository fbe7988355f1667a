// Plain top-level text: where uuencoded postings are looked for.  Until that scanner is in,
// the text is kept as the description of the next decoded file, as a text part would be.
#include "parvel.h"

int16_t handleUuencode(part *inpart, char *subject, int16_t extractText)
{
    (void)subject;
    (void)extractText;
    return (int16_t)handleText(inpart, enc_none);
}
