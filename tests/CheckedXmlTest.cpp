/*
 * Feeds parseCheckedXml a table of texts, each paired with whether a document must come back, and
 * checks every case. Accepted inputs include declarations, comments, instructions before the root,
 * and well-formed multi-byte names. Rejected inputs include an instruction followed by text or an
 * entity inside an element, looping entities, a document type after a comment, unterminated
 * markup, malformed UTF-8 (stray, overlong, surrogate, above U+10FFFF, cut short) and empty input.
 */
#include "CheckedXml.h"

#include <gtest/gtest.h>

#include <string>

TEST (CheckedXml, TakesOnlyTextJucesReaderHandlesSafely)
{
    const struct
    {
        const char* what;
        std::string text;
        bool parsed;
    } cases[] = {
        { "an element", "<a v=\"1\"/>", true },
        { "a leading declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <a/>", true },
        { "white space before the declaration", "\r\n <?xml version=\"1.0\"?><a>7</a>", true },
        { "comments and text", "<a><!--x-->7<b/>8</a>", true },
        { "multi-byte names", "<a n=\"Caf\xc3\xa9 \xf0\x9f\x8e\xb9\"/>", true },
        { "<? inside a comment before the root", "<!-- <?xml version=\"1.0\"?> x --><a/>", true },
        { "instructions before the root", "<?xml version=\"1.0\"?><?p x?>\n<!--c--><?q?><a>7</a>", true },
        { "an instruction before markup inside an element", "<a>7<?p?> <!--c--><?q?><b/></a>", true },
        { "an instruction at the end of an element", "<a><?p?></a>", true },
        { "a second declaration after the root", "<?xml version=\"1.0\"?><a/><?xml?>", true },
        { "an unterminated instruction inside an element", "<a><?p", false },
        { "a processing instruction inside an element", "<a><?p?>7</a>", false },
        { "an instruction, a comment, then text", "<a><b/><?p?><!--c--> 7</a>", false },
        { "an instruction then an entity", "<a><?p?>&amp;</a>", false },
        { "an instruction in an entity name read as markup", "<a>&<b><?p?>7</b>;</a>", false },
        { "the hanging input a fuzzer found", "<?"
                                              "?><O e=\"\"><?"
                                              "?>7",
          false },
        { "an entity that loops", "<!DOCTYPE a [<!ENTITY e \"ab;&c\">]><a>&e;</a>", false },
        { "a document type after a comment", "<!--c--> <!DOCTYPE a><a/>", false },
        { "an unterminated declaration", "<?xml version=\"1.0\"", false },
        { "a broken last UTF-8 sequence", "<a>\xff", false },
        { "a stray continuation byte", "<a v=\"\xac\"/>", false },
        { "an overlong form", "<a v=\"\xc0\xaf\"/>", false },
        { "a surrogate", "<a v=\"\xed\xa0\x80\"/>", false },
        { "above U+10FFFF", "<a v=\"\xf4\x90\x80\x80\"/>", false },
        { "a sequence cut short", "<a v=\"\xe2\x82", false },
        { "nothing", "", false },
    };
    // Each text goes in by pointer and explicit length, so the empty case passes a length of 0;
    // the description is printed when a case fails.
    for (const auto& c : cases)
        EXPECT_EQ (c.parsed, Dulo::parseCheckedXml (c.text.data(), (int) c.text.size()) != nullptr) << c.what;
}
