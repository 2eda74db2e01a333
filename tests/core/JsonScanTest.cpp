// The syntax-only JSON scan: the shape of a text, and members of its top-level object found
// in the text itself, at any depth.
#include "JsonScan.h"

#include <gtest/gtest.h>

using JsonScan::Shape;

namespace {

// For example, nested(2, "7") gives "[[7]]".
QByteArray nested(int depth, const QByteArray &inner = QByteArray())
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// Turns a Shape into text so that EXPECT_STREQ prints readable names on failure. "?" covers values
// outside the enum.
const char *name(Shape shape)
{
    switch (shape) {
    case Shape::Complete: return "Complete";
    case Shape::Truncated: return "Truncated";
    case Shape::Invalid: return "Invalid";
    }
    return "?";
}

TEST(JsonScan, TellsCompleteFromCutShortFromInvalid)
{
    // 100000 levels of {"a": around the value 1, closed by 100000 braces: deep nesting of objects
    // rather than arrays.
    const QByteArray deepObject = [] {
        QByteArray text;
        for (int i = 0; i < 100000; ++i)
            text += R"({"a":)";
        return text + "1" + QByteArray(100000, '}');
    }();
    // Truncated means the text is a prefix that more text could still complete; empty and
    // all-space texts count as Truncated. Invalid means no continuation can help: trailing text
    // after a value, a leading zero or plus sign, a raw line feed in a string, or a NUL after a
    // complete value.
    const struct
    {
        QByteArray text;
        Shape expected;
    } cases[] = {
        {R"({"a":[1,-2.5e+3,"x\"\u00e9",true,false,null,{}],"b":{}})", Shape::Complete},
        {" \t\r\n0 \n", Shape::Complete},
        {"\"\"", Shape::Complete},
        {"", Shape::Truncated},
        {"   ", Shape::Truncated},
        {R"({"a":1)", Shape::Truncated},
        {R"({"a":1,)", Shape::Truncated},
        {R"({"a")", Shape::Truncated},
        {R"({"a":tr)", Shape::Truncated},
        {R"({"a":"x)", Shape::Truncated},
        {R"({"a":"\u00)", Shape::Truncated},
        {R"({"a":"\)", Shape::Truncated},
        {"-", Shape::Truncated},
        {"1.", Shape::Truncated},
        {"1e+", Shape::Truncated},
        {R"([1,[2,{"b":[)", Shape::Truncated},
        {R"({"a":1}x)", Shape::Invalid},
        {R"({"a":1}})", Shape::Invalid},
        {R"({"a":1]})", Shape::Invalid},
        {R"({a:1})", Shape::Invalid},
        {R"({"a" 1})", Shape::Invalid},
        {R"({"a":1 "b":2})", Shape::Invalid},
        {R"({"a":1,})", Shape::Invalid},
        {"[1,]", Shape::Invalid},
        {"[,1]", Shape::Invalid},
        {"01", Shape::Invalid},
        {"+1", Shape::Invalid},
        {"1.e5", Shape::Invalid},
        {"tru e", Shape::Invalid},
        {R"("\x")", Shape::Invalid},
        {R"("\u00g0")", Shape::Invalid},
        {"\"a\nb\"", Shape::Invalid},
        {QByteArray("{}\0", 3), Shape::Invalid},
        // Nesting is limited by memory only.
        {nested(100000), Shape::Complete},
        {nested(100000, R"({"a":[1,{}]})"), Shape::Complete},
        {deepObject, Shape::Complete},
        {QByteArray(100000, '['), Shape::Truncated},
        {QByteArray(100000, '[') + '}', Shape::Invalid},
        {nested(100000) + ']', Shape::Invalid},
    };
    for (const auto &c : cases) {
        // Only the first 60 bytes are shown, because the deep cases run to 200000 bytes.
        SCOPED_TRACE(c.text.left(60).toStdString());
        EXPECT_STREQ(name(JsonScan::shape(c.text)), name(c.expected));
    }
}

// memberText gives the value with white space between tokens removed. A repeated key gives its
// last value, and a key spelled with escapes still matches. Only members of a top-level object
// count, and nothing is found unless the whole text is Complete.
TEST(JsonScan, FindsTopLevelMembersAtAnyDepth)
{
    const QByteArray deep = nested(100000, "7");
    const struct
    {
        const char *what;
        QByteArray text;
        std::optional<QByteArray> id;
    } cases[] = {
        {"a number", R"({"id":1,"method":"ping"})", "1"},
        {"white space between tokens goes", R"({ "id" : [ 1 , "a b" , { } ] })", R"([1,"a b",{}])"},
        {"an empty object or array", R"({"id":{},"x":[]})", "{}"},
        {"the last of two", R"({"id":1,"x":2,"id":"two"})", R"("two")"},
        {"a key written with escapes", R"({"\u0069\u0064":5})", "5"},
        {"not a nested member", R"({"x":{"id":1},"y":[{"id":2}]})", std::nullopt},
        {"not inside a top-level array", R"([{"id":1}])", std::nullopt},
        {"not in a text cut short", R"({"id":1,"x":)", std::nullopt},
        {"not in invalid text", R"({"id":1} x)", std::nullopt},
        {"a key that only starts like it", R"({"idx":1,"i":2})", std::nullopt},
        {"after a deeply nested member", R"({"x":)" + deep + R"(,"id":3})", "3"},
        {"deeply nested itself", R"({"id":)" + deep + "}", deep},
    };
    for (const auto &c : cases) {
        // Compared without printing: some texts are long.
        EXPECT_TRUE(JsonScan::memberText(c.text, QLatin1StringView("id")) == c.id) << c.what;
    }
    // The span points into the text as written.
    const QByteArray text = R"({"method" : "ping" ,"id": 42 })";
    // Unlike memberText, the span gives the start and length in the original text, and the value
    // is taken exactly as written there.
    const auto span = JsonScan::memberSpan(text, QLatin1StringView("method"));
    ASSERT_TRUE(span);
    EXPECT_EQ(text.mid(span->start, span->length), R"("ping")");
}

// The head of a line too long to read: a member counts once the text shows where its value
// ends.
TEST(JsonScan, FindsMembersInTheStartOfALongerText)
{
    // The text is only a prefix. A number at the very end is not accepted, since more digits may
    // follow, but a closed nested value is, even when later text is cut. A syntax error before the
    // end gives nothing, even after a member already found.
    const struct
    {
        const char *what;
        QByteArray text;
        std::optional<QByteArray> id;
    } cases[] = {
        {"followed by more members", R"({"id":1,"method":"ping","params":{"pad":"xxx)", "1"},
        {"complete text", R"({"id":"a","method":"ping"})", R"("a")"},
        {"a nested value, closed", R"({"id":[1,{"b":2}] ,"x":[[[)", "[1,{\"b\":2}]"},
        {"a number that may go on", R"({"method":"ping","id":12)", std::nullopt},
        {"a string not yet closed", R"({"method":"ping","id":"ab)", std::nullopt},
        {"a nested value not yet closed", R"({"id":[1,2],"id":[3,)", "[1,2]"},
        {"a literal not yet closed", R"({"id":nul)", std::nullopt},
        {"the last of two so far", R"({"id":1,"id":2,"x":"y)", "2"},
        {"unsound before the end", R"({"id":1,"method":"ping",x)", std::nullopt},
        {"not an object", R"([{"id":1},)", std::nullopt},
        {"after deep nesting", R"({"x":)" + nested(100000) + R"(,"id":9,"y":[)", "9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The value from the span is stripped of white space, so it can be compared with the
        // compact expected text.
        const auto span = JsonScan::leadingMemberSpan(c.text, QLatin1StringView("id"));
        EXPECT_EQ(span ? std::optional(JsonScan::withoutSpace(c.text.mid(span->start, span->length)))
                       : std::nullopt,
                  c.id);
    }
}

} // namespace
