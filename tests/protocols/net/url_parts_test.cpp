// The one address parser, and what each of its users makes of an address.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocols/http/http_address.h"
#include "protocols/mmsh/message_log.h"
#include "protocols/mmsh/stream_url.h"
#include "protocols/net/url_parts.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using namespace std::string_literals;

TEST(UrlParts, EveryPartOfAnAddressAndWhatIsRefused)
{
    // "!" marks a refused address; the parts: scheme|user|password|host|port|path.
    for (const auto& [url, parts] : Pairs{
             {"mmst://server:8080/a.asf?x=1", "mmst|||server|8080|/a.asf?x=1"},
             {"rtsp://u:p:q@[::1]:554/x", "rtsp|u|p:q|::1|554|/x"},
             {"http://a@b@host", "http|a@b||host|0|"},
             {"http://h?q#f", "http|||h|0|/?q#f"},
             {"mms://host\\dir\\a.asf", "mms|||host|0|/\\dir\\a.asf"},
             {"mms://server:65535/a", "mms|||server|65535|/a"},
             // A port that is no number from 1 to 65535 (never taken modulo 65536).
             {"mms://server:0/a", "!mms|||server|0|/a"},
             {"mms://server:65617/a", "!mms|||server|0|/a"},
             {"mms://[::1/a", "!mms|||::1|0|/a"},
             {"mms:///a", "!mms||||0|/a"},
             {"http://h\r\nX/a", "!http|||h\r\nX|0|/a"},  // no blank or control byte
             {"server/a", "!||||0|"},  // no scheme: nothing taken
             {"/home/x/a://b", "!||||0|"}}) {
        net::UrlParts p;
        const bool ok = net::SplitUrl(url, &p);
        EXPECT_EQ((ok ? "" : "!") + p.scheme + "|" + p.user + "|" + p.password + "|" + p.host + "|" +
                      std::to_string(p.port) + "|" + p.path,
                  parts);
    }
    net::UrlParts p;
    EXPECT_TRUE(net::SplitUrl("server:8080/a", &p, /*schemeOptional=*/true));
    EXPECT_EQ(p.host + std::to_string(p.port) + p.path, "server8080/a");
    // The host an output file is named after, however the port is written.
    EXPECT_EQ(net::HostOf("mms://user@media.example:bad/a.asf"), "media.example");
    EXPECT_EQ(net::HostOf("file:///home/x/a.asf"), "");
    // What a recording can be given: the streaming schemes in any case, with a host.
    for (const char* yes : {"MMSH://h", "mmst://h:1755/x", "mmsu://h/x", "rtsp://[::1]/x", "https://h/x?y"})
        EXPECT_TRUE(net::IsStreamAddress(yes)) << yes;
    for (const char* no : {"h/a.asf", "file:///home/x/a.asf", "gopher://h/x", "mms://", "http://h:0/x", " mms://h/a"})
        EXPECT_FALSE(net::IsStreamAddress(no)) << no;
}

TEST(UrlParts, EachClientMakesItsOwnTargetOfTheParts)
{
    // The HTTP download: any scheme but https is fetched over http; the
    // path escaped as a browser sends it; the credentials decoded.
    for (const auto& [url, want] :
         Pairs{{"mms://us%65r:p%40ss@127.0.0.1:8080/a b\xC3\xA9.asf?x=1 2#frag",
                "http://127.0.0.1:8080/a%20b%C3%A9.asf?x=1%202|127.0.0.1|user|p@ss"},
               {"HTTPS://[::1]", "https://[::1]/|::1||"},
               {"rtsp://h/%41", "http://h/%41|h||"},
               {"http://", "!"},
               {"http://h:99999/", "!"}}) {
        HttpAddress a;
        EXPECT_EQ(SplitHttpAddress(url, &a) ? a.target + "|" + a.host + "|" + a.user + "|" + a.password : "!", want);
    }

    // The streaming client: its four schemes or none, a path, no user
    // information; the proxy a host and port.
    auto stream = [](const std::string& address, const std::string& proxy = {}) {
        mmsh::MessageLog log;
        mmsh::StreamUrl url;
        if (!ParseStreamUrl(mmsh::EscapeUrl(address), 8000, &url, log) || !ApplyProxy(&url, proxy, log))
            return log.last();
        return url.host + ":" + std::to_string(url.port) + url.RequestTarget() + " via " + url.connectHost + ":" +
               std::to_string(url.connectPort);
    };
    EXPECT_EQ(stream("MMSU://Server/x?y"), "Server:8000/x?y via Server:8000");
    EXPECT_EQ(stream("server:81/a b"), "server:81/a%20b via server:81");
    EXPECT_EQ(stream("mms://media:8080/x", "proxy:3128"), "media:8080http://media:8080/x via proxy:3128");
    EXPECT_EQ(stream("mms://media/x", "HTTP://proxy"), "media:8000http://media:8000/x via proxy:8000");
    // The longest address taken is 511 bytes, counted once escaped.
    const std::string longest = "mms://h/" + std::string(503, 'a');
    EXPECT_EQ(stream(longest), "h:8000/" + std::string(503, 'a') + " via h:8000");
    for (const std::string& refused : {"mms://server:65617/a"s, "rtsp://server/a"s, "mms://user:pw@server/a"s,
                                       "mms://server"s, "mms://:8080/a"s, longest + "a", "mms://h/" + std::string(200, ' ')})
        EXPECT_EQ(stream(refused), "Invalid URL format!") << refused;
    for (const std::string& refused : {"proxy:0"s, "proxy:70000"s, "ftp://proxy:21"s, "u@proxy:1"s, "proxy:1/"s,
                                       "proxy:"s, std::string(600, 'p') + ":1"})
        EXPECT_EQ(stream("mms://media/x", refused), "Invalid proxy URL format!") << refused;
}

TEST(UrlParts, WhereCredentialsBelong)
{
    // The streaming schemes and http share one place when host and port
    // agree; anything else is another place.
    EXPECT_TRUE(net::SameCredentialOrigin("http://Media.Example/a.asx", "mms://media.example:80/b"));
    EXPECT_TRUE(net::SameCredentialOrigin("mmsh://u:p@media.example/a", "http://media.example/b"));
    EXPECT_TRUE(net::SameCredentialOrigin("rtsp://h/a", "rtspu://h:554/b"));
    for (const char* other : {"http://media.example:8080/b", "https://media.example/b", "http://evil.example/b",
                              "http://media.example.evil.example/b", "rtsp://media.example/b", "not an address"})
        EXPECT_FALSE(net::SameCredentialOrigin("http://media.example/a", other)) << other;
    EXPECT_FALSE(net::SameCredentialOrigin("", ""));

    // The store's site: the host as written, the port the request goes to.
    EXPECT_EQ(net::CredentialSiteOf("mms://Media.Example/a").Text(), "Media.Example:80");
    EXPECT_EQ(net::CredentialSiteOf("http://u:p@[::1]:8080/a").Text(), "[::1]:8080");

    // User information leaves an address whole, and nothing else does.
    EXPECT_EQ(net::WithoutUserInfo("http://user:pa@ss@h:81/a@b?c=d@e"), "http://h:81/a@b?c=d@e");
    EXPECT_EQ(net::WithoutUserInfo("http://h/a@b"), "http://h/a@b");
}

}  // namespace
