#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "protocols/http/http_address.h"
#include "protocols/http/http_text.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(FormEncode, KeepsWordCharactersAndEscapesTheRest)
{
    for (const auto& [in, out] : Pairs{
             {"http://host/a b.asf", "http%3A%2F%2Fhost%2Fa+b.asf"},
             {"Az09.-_", "Az09.-_"},
             {" \t\n\v\f\r", "++++++"},
             {"~?&=%", "%7E%3F%26%3D%25"},
             {"\xB0\xA1\xFF", "%B0%A1%FF"},  // unsigned, upper-case hexadecimal
             {std::string("a\0b", 3), "a%00b"},
         })
        EXPECT_EQ(FormEncode(in), out) << in;
    EXPECT_EQ(FormEncode(std::string(1000, '/')).size(), 3000u);  // no fixed buffer
}

TEST(FindMmsUrl, TakesTheFirstAddressUpToTheNextQuote)
{
    for (const auto& [page, found] : Pairs{
             {"<a href=\"mms://h/a.asf\">x</a> \"mms://h/b.asf\"", "mms://h/a.asf"},
             {"<param value=\"mms://h:1755/live?x=1 y\">", "mms://h:1755/live?x=1 y"},
             {"mms://h/open-ended", ""},
             {"\"MMS://h/upper.asf\"", ""},
             {"\"http://h/a.asf\"", ""},
             // The page ends at a NUL byte, like the C string it is read as.
             {std::string("x\0\"mms://h/a\"", 13), ""},
             {std::string("\"mms://h/a\0\"", 12), ""},
         })
        EXPECT_EQ(FindMmsUrl(page), found) << page;
}

TEST(SplitHttpAddress, GivesTargetHostAndCredentials)
{
    HttpAddress a;
    ASSERT_TRUE(SplitHttpAddress("http://us%40er:p%3Ass@media.example:8080/dir/a b.asf?x=1#top", &a));
    EXPECT_EQ(a.target, "http://media.example:8080/dir/a%20b.asf?x=1");
    EXPECT_EQ(a.host, "media.example");
    EXPECT_EQ(a.user + " " + a.password, "us@er p:ss");
    // Other schemes are fetched over HTTP; only an explicit port is kept.
    for (const auto& [address, target] :
         Pairs{{"mms://media.example/live/a.asf", "http://media.example/live/a.asf"},
               {"rtsp://media.example:554/x", "http://media.example:554/x"},
               {"https://media.example/x", "https://media.example/x"},
               {"http://media.example", "http://media.example/"}}) {
        ASSERT_TRUE(SplitHttpAddress(address, &a)) << address;
        EXPECT_EQ(a.target, target);
        EXPECT_TRUE(a.user.empty());
    }
    for (const char* bad : {"http://", "/home/user/a.asf", ""})
        EXPECT_FALSE(SplitHttpAddress(bad, &a)) << bad;
}

}  // namespace
