// The download client and the credential probe against the fake HTTP
// server on loopback; and the page texts.

#include <gtest/gtest.h>
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <memory>
#include <thread>

#include "base/cancel_signal.h"
#include "base/memory_profile.h"
#include "client_fakes.h"
#include "formats/asf_guids.h"
#include "formats/file_sink.h"
#include "protocols/http/credential_probe.h"
#include "protocols/http/http_download_client.h"
#include "protocols/http/http_text.h"
#include "test_support.h"

namespace {

using testsupport::ReadFile;
using Body = RecordRequest::Body;
using Strings = std::vector<std::string>;

// The bytes the fake server generates for /size/N and friends.
std::string Generated(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i % 251);
    return s;
}

const std::string kUserSecret = "Authorization: Basic dXNlcjpzZWNyZXQ=\r\n";

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

class HttpDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);  // loopback requests go straight to the fake server
        env.hooks = &hooks;
        env.profile = &profile;
        env.prompts = &prompts;
        env.idleTimeoutMs = 10000;
    }
    void StartServer(std::vector<std::string> args = {})
    {
        args.insert(args.end(), {"--log", tmp.File("requests.log"), "--lifetime", "40"});
        ASSERT_TRUE(server.Start("http_server.py", args));
        site = "127.0.0.1:" + std::to_string(server.port());
    }
    // A path on the fake server, or an address with {port} in it.
    std::string Url(std::string path) const
    {
        if (path[0] == '/')
            path = "http://127.0.0.1:{port}" + path;
        const size_t at = path.find("{port}");
        return at == std::string::npos ? path : path.replace(at, 6, std::to_string(server.port()));
    }
    Strings Heads() const { return clienttest::SplitHeads(ReadFile(tmp.File("requests.log"))); }

    // Runs one download into out.bin, another path, or no file ("").
    uint64_t Download(const std::string& url, Body body = Body::ScanPages, const std::string& path = "out.bin")
    {
        RecordRequest request;
        request.url = url;
        request.playerAgent = "NSPlayer/9.0";
        request.body = body;
        const std::string file = path.empty() || path[0] == '/' ? path : tmp.File(path);
        // A device is no output file: /dev/full is opened as it is.
        std::unique_ptr<FileSink> sink = file.empty()          ? nullptr
                                         : file == "/dev/full" ? std::make_unique<FileSink>(::open(file.c_str(), O_WRONLY | O_CLOEXEC))
                                                               : FileSink::Create(file);
        request.out = sink.get();
        if (!client)
            client = std::make_unique<HttpDownloadClient>(env);
        const uint64_t n = client->Record(request);
        if (sink)
            sink->Close();
        return n;
    }
    bool Saved(const std::string& want) const { return ReadFile(tmp.File("out.bin")) == want; }

    testsupport::TempDir tmp;
    testsupport::FakeServer server;
    std::string site;
    clienttest::RecordingHooks hooks;
    MemoryProfile profile;
    clienttest::ScriptedPrompts prompts;
    ClientEnvironment env;
    std::unique_ptr<HttpDownloadClient> client;
};

TEST_F(HttpDownload, SendsTheFixedRequestSavesWhatArrivedAndNamesFaults)
{
    struct Case {
        std::string url;
        int idleMs;
        std::string saved, error;
    };
    const std::string asfPage = std::string(reinterpret_cast<const char*>(asf::kHeader.data()), 16) + Generated(9984);
    const std::vector<Case> cases = {
        {"/size/300001", 10000, Generated(300001), ""},  // not a whole number of blocks
        {"/asfpage", 10000, asfPage, ""},  // a text page that is an ASF stream is saved
        {"/short/10000/6000", 10000, Generated(6000), "read error"},  // a lying length
        {"/stall/5000", 700, Generated(5000), "read error"},
        {"/status/404", 10000, "", "Not Found"},
    };
    StartServer();
    for (const Case& c : cases) {
        hooks.errors.clear();
        env.idleTimeoutMs = c.idleMs;
        client.reset();
        EXPECT_EQ(Download(Url(c.url)), c.saved.size()) << c.url;
        EXPECT_TRUE(Saved(c.saved)) << c.url;
        EXPECT_EQ(hooks.errors, c.error.empty() ? Strings{} : Strings{c.error}) << c.url;
    }
    const std::string port = std::to_string(server.port());
    EXPECT_EQ(Heads().at(0),
              "GET /size/300001 HTTP/1.0\r\nHost: 127.0.0.1:" + port + "\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.0.3705)\r\n"
              "Referer: http%3A%2F%2F127.0.0.1%3A" + port + "%2Fsize%2F300001\r\n"
              "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-powerpoint, "
              "application/vnd.ms-excel, application/msword, */*\r\n"
              "Accept-Encoding: gzip, deflate\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n\r\n");

    // No file: one block is read; a full disk is a write error.
    EXPECT_EQ(Download(Url("/size/100000"), Body::ScanPages, ""), 4096u);
    EXPECT_EQ(hooks.lastProgress, 4096u);
    hooks.errors.clear();
    EXPECT_EQ(Download(Url("/size/100000"), Body::ScanPages, "/dev/full"), 0u);
    EXPECT_EQ(hooks.errors, Strings{"write error"});
}

TEST_F(HttpDownload, A401IsAnsweredWithTheStoredPairAndItsLongPageDropped)
{
    StartServer();
    // Refused: the pair stored for the host and port is tried; the long
    // refusal page is dropped.
    WriteStoredCredentials(profile, site, "user", "secret");
    EXPECT_EQ(Download(Url("/auth/size/5000?pad401=300000")), 5000u);
    EXPECT_TRUE(Saved(Generated(5000)));
    EXPECT_EQ(hooks.credentials, Strings{"user:secret"});
    auto heads = Heads();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_FALSE(Has(heads[0], "Authorization:"));
    EXPECT_TRUE(Has(heads[1], "\r\n" + kUserSecret));
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(HttpDownload, CredentialsAndTheReferrerStayWithTheServerTheyBelongTo)
{
    StartServer();
    const std::string port = std::to_string(server.port());
    // The password in the address goes neither into the referrer nor to
    // the server a redirect names; that one gets no referrer at all.
    EXPECT_EQ(Download(Url("http://user:secret@127.0.0.1:{port}/redirect?to=http://localhost:" + port + "/size/10")), 10u);
    auto heads = Heads();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_TRUE(Has(heads[0], kUserSecret)) << heads[0];
    EXPECT_TRUE(Has(heads[0], "\r\nReferer: http%3A%2F%2F127.0.0.1%3A" + port + "%2Fredirect")) << heads[0];
    EXPECT_FALSE(Has(heads[0], "secret%40")) << heads[0];
    EXPECT_TRUE(Has(heads[1], "Host: localhost:" + port)) << heads[1];
    EXPECT_FALSE(Has(heads[1], "Authorization:") || Has(heads[1], "Referer:")) << heads[1];

    // The server redirected to asks: its own stored pair and the dialog
    // (which starts empty) are for it alone, and the job keeps none of it.
    std::remove(tmp.File("requests.log").c_str());
    WriteStoredCredentials(profile, site, "user", "secret");
    prompts.Answer("user", "secret");
    EXPECT_EQ(Download(Url("http://mine:pw@127.0.0.1:{port}/redirect?to=http://localhost:" + port + "/auth/size/10")), 10u);
    EXPECT_EQ(prompts.asked, Strings{"localhost:" + port + " :"});
    EXPECT_TRUE(hooks.credentials.empty());
    heads = Heads();
    ASSERT_EQ(heads.size(), 4u);
    EXPECT_TRUE(Has(heads[0], "Authorization: Basic bWluZTpwdw==") && Has(heads[2], "Authorization: Basic bWluZTpwdw=="));
    EXPECT_FALSE(Has(heads[1], "Authorization:")) << heads[1];
    EXPECT_TRUE(Has(heads[3], kUserSecret)) << heads[3];
}

TEST_F(HttpDownload, ATextPageIsSearchedNotSavedUpToAboutOneMegabyte)
{
    const std::string page = "<html><body>\n<a href=\"mms://media.example/live/news.asf\">watch</a>\n"
                             "<a href=\"mms://other/second.asf\">not this one</a></body></html>\n";
    testsupport::WriteFile(tmp.File("page.html"), page);
    StartServer({"--file", tmp.File("page.html"), "--file-type", "text/html; charset=utf-8"});
    EXPECT_EQ(Download(Url("/file")), page.size());
    EXPECT_EQ(hooks.found, Strings{"mms://media.example/live/news.asf"});
    EXPECT_TRUE(Saved(""));

    // Blocks of 1024: the block read once 1048576 + 1024 bytes are in is
    // the first one dropped, with the address that ends in it.
    const uint32_t collected = 1048576 + 1024;
    std::string big(1500000, 'x');
    big.replace(collected + 1 - 18, 18, "\"mms://h/deep.asf\"");
    testsupport::WriteFile(tmp.File("page.html"), big);
    EXPECT_EQ(Download(Url("/file")), collected);
    EXPECT_EQ(hooks.found.size(), 1u);
}

TEST_F(HttpDownload, AnAsfAddressKeepsOnlyAnAsfBodyOrAPlaylist)
{
    const std::string list = "<ASX version=\"3.0\"><Entry><Ref href=\"mms://media.example/a.asf\"/></Entry></ASX>";
    const std::string sample = testsupport::MakeSampleAsf();
    StartServer({"--file", sample, "--playlist", list, "--mms-url", "mms://media.example/found.asf"});
    // An ASF body or a playlist (for the job to follow) whatever its type.
    EXPECT_EQ(Download(Url("/file/a.asf"), Body::AsfOnly), testsupport::FileSize(sample));
    EXPECT_TRUE(Saved(ReadFile(sample)));
    EXPECT_EQ(Download(Url("/playlist/pl.asf?type=application/octet-stream"), Body::AsfOnly), list.size());
    EXPECT_TRUE(Saved(list));
    EXPECT_TRUE(hooks.errors.empty());
    // A framed stream of the other protocol or a page, of any type: nothing
    // kept, the page searched, and the download failed.
    for (const char* path : {"/framed/5000", "/page/b.wmv?type=application/octet-stream", "/page/b.wmv?type=text/html"}) {
        EXPECT_EQ(Download(Url(path), Body::AsfOnly), 0u);
        EXPECT_TRUE(Saved("")) << path;
    }
    EXPECT_EQ(hooks.found, Strings(2, "mms://media.example/found.asf"));
    EXPECT_EQ(hooks.errors, Strings(3, "Not an ASF stream"));
}

TEST_F(HttpDownload, TheCredentialProbeReturnsThePairThatWasLetIn)
{
    const CancelSignal& never = CancelSignal::Never();
    StartServer();
    const std::string address = Url("/auth/size/200000");
    // Accepted at once: nothing to change, and no body read.
    EXPECT_FALSE(ProbeCredentials(address, "user", "secret", profile, prompts, never));
    EXPECT_EQ(Heads(), Strings{"GET /auth/size/200000 HTTP/1.0\r\nHost: " + site + "\r\n" + kUserSecret +
                               "User-Agent: NSPlayer/4.1.0.3856\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n\r\n"});
    // Refused: the stored pair, then the dialog, until one works.
    WriteStoredCredentials(profile, site, "user", "stale");
    prompts.Answer("user", "wrong");
    prompts.Answer("user", "secret");
    const auto pair = ProbeCredentials(address, "member", "old", profile, prompts, never);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->user + ":" + pair->password, "user:secret");
    EXPECT_EQ(prompts.asked, (Strings{site + " user:stale", site + " user:wrong"}));
    // Cancelled: nothing.
    EXPECT_FALSE(ProbeCredentials(address, "member", "old", profile, prompts, never));
    // A silent server is left as soon as the probe's signal is set (the
    // list closed, the program ending), long before its idle time-out.
    CancelSignal cancel;
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel.Cancel();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ProbeCredentials(Url("/silent"), "member", "old", profile, prompts, cancel, 30000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    canceller.join();
}

TEST(HttpText, FormEncodeAndTheFirstMmsAddressOfAPage)
{
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    for (const auto& [in, out] : Pairs{{"http://host/a b.asf", "http%3A%2F%2Fhost%2Fa+b.asf"},
                                       {"Az09.-_ \t\n\v\f\r", "Az09.-_++++++"},
                                       {"~?&=%\xB0\xFF", "%7E%3F%26%3D%25%B0%FF"},  // upper-case hexadecimal
                                       {std::string("a\0b", 3), "a%00b"}})
        EXPECT_EQ(FormEncode(in), out) << in;
    EXPECT_EQ(FormEncode(std::string(1000, '/')).size(), 3000u);  // no fixed buffer
    for (const auto& [page, found] : Pairs{{"<a href=\"mms://h/a.asf\">x</a> \"mms://h/b.asf\"", "mms://h/a.asf"},
                                           {"<param value=\"mms://h:1755/live?x=1 y\">", "mms://h:1755/live?x=1 y"},
                                           {"mms://h/open-ended", ""},
                                           // The page ends at a NUL byte, like the C string it is read as.
                                           {std::string("x\0\"mms://h/a\"", 13), ""}})
        EXPECT_EQ(FindMmsUrl(page), found) << page;
}

}  // namespace
