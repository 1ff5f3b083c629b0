#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formats/asf_guids.h"
#include "formats/printf.h"
#include "http_test_fakes.h"
#include "protocols/http/http_download_client.h"
#include "record/profile.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using httptest::Generated;
using httptest::RecordingHooks;
using httptest::ScriptedPrompts;
using testsupport::FakeServer;
using testsupport::ReadFile;
using testsupport::TempDir;

using Clock = std::chrono::steady_clock;

class HttpDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        httptest::ClearProxyEnvironment();
        env.hooks = &hooks;
        env.profile = &profile;
        env.prompts = &prompts;
        // Generous for a loaded machine; tests of silence set their own.
        env.idleTimeoutMs = 10000;
    }

    void StartServer(std::vector<std::string> args = {})
    {
        args.insert(args.end(), {"--log", tmp.File("requests.log"), "--lifetime", "40"});
        ASSERT_TRUE(server.Start("http_server.py", args));
    }

    std::string Url(const std::string& path) const
    {
        return Printf("http://127.0.0.1:%d%s", server.port(), path.c_str());
    }

    std::vector<std::string> Heads() const
    {
        return httptest::SplitHeads(ReadFile(tmp.File("requests.log")));
    }

    // Runs one download into out.bin (no file when withFile is false).
    uint32_t Download(const std::string& url, int scanPages = 0, bool withFile = true)
    {
        RecordRequest request;
        request.url = url;
        request.playerAgent = "NSPlayer/9.0";
        request.extra = scanPages;
        request.user = user;
        request.password = password;
        FILE* out = withFile ? std::fopen(tmp.File("out.bin").c_str(), "wb") : nullptr;
        request.out = out;
        uint32_t n = client().Record(request);
        if (out)
            std::fclose(out);
        return n;
    }

    HttpDownloadClient& client()
    {
        if (!client_)
            client_ = std::make_unique<HttpDownloadClient>(env);
        return *client_;
    }

    std::string Saved() const { return ReadFile(tmp.File("out.bin")); }

    TempDir tmp;
    FakeServer server;
    RecordingHooks hooks;
    MemoryProfile profile;
    ScriptedPrompts prompts;
    ClientEnvironment env;
    std::string user;
    std::string password;
    std::unique_ptr<HttpDownloadClient> client_;
};

TEST_F(HttpDownload, SendsTheFixedRequestAndSavesTheBodyByteForByte)
{
    StartServer();
    const std::string url = Url("/size/100");
    EXPECT_EQ(Download(url), 100u);
    EXPECT_EQ(Saved(), Generated(100));

    const std::string port = std::to_string(server.port());
    const std::string expected =
        "GET /size/100 HTTP/1.0\r\n"
        "Host: 127.0.0.1:" + port + "\r\n"
        "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.0.3705)\r\n"
        "Referer: http%3A%2F%2F127.0.0.1%3A" + port + "%2Fsize%2F100\r\n"
        "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-powerpoint, "
        "application/vnd.ms-excel, application/msword, */*\r\n"
        "Accept-Encoding: gzip, deflate\r\n"
        "Pragma: no-cache\r\n"
        "Cache-Control: no-cache\r\n"
        "\r\n";
    ASSERT_EQ(Heads().size(), 1u);
    EXPECT_EQ(Heads()[0], expected);

    EXPECT_EQ(hooks.connecting, std::vector<std::string>{url});
    EXPECT_EQ(hooks.connectingPorts, std::vector<int>{80});
    EXPECT_EQ(hooks.headers, std::vector<std::string>{url});
    EXPECT_EQ(hooks.durations, std::vector<uint32_t>{0});
    EXPECT_EQ(hooks.progress, std::vector<uint32_t>{100});
    EXPECT_TRUE(hooks.errors.empty());
}

TEST_F(HttpDownload, SavesInBlocksOf4096AndReportsProgressPerBlock)
{
    StartServer();
    const size_t size = 300001;  // not a whole number of blocks
    EXPECT_EQ(Download(Url("/size/300001")), size);
    EXPECT_EQ(Saved(), Generated(size));
    ASSERT_EQ(hooks.progress.size(), size / 4096 + 1);
    for (size_t i = 0; i + 1 < hooks.progress.size(); ++i)
        EXPECT_EQ(hooks.progress[i], (i + 1) * 4096) << "block " << i;
    EXPECT_EQ(hooks.progress.back(), size);
    EXPECT_EQ(hooks.nonZeroProgressFields, 0);
}

TEST_F(HttpDownload, KeepsACompressedBodyAsItArrived)
{
    StartServer({"--gzip-out", tmp.File("sent.gz")});
    const uint32_t n = Download(Url("/gzip?type=video/x-ms-asf"));
    const std::string sent = ReadFile(tmp.File("sent.gz"));
    ASSERT_GT(sent.size(), 2u);
    EXPECT_EQ(n, sent.size());
    EXPECT_EQ(Saved(), sent);
}

TEST_F(HttpDownload, FollowsARedirectAndFetchesOtherSchemesOverHttp)
{
    StartServer();
    EXPECT_EQ(Download(Url("/redirect?to=/size/700")), 700u);
    EXPECT_EQ(Saved(), Generated(700));

    // An mms:// address that falls back to the download is fetched over
    // HTTP from the same host, port and object.
    const std::string mms = Printf("mms://127.0.0.1:%d/size/300", server.port());
    EXPECT_EQ(Download(mms), 300u);
    EXPECT_EQ(Saved(), Generated(300));
    EXPECT_EQ(Heads().back().substr(0, 25), "GET /size/300 HTTP/1.0\r\nH");
    EXPECT_TRUE(hooks.errors.empty());
}

TEST_F(HttpDownload, AnswersOtherThan200AreNotFound)
{
    StartServer();
    for (const char* path : {"/status/404", "/status/500", "/nothing-here"}) {
        hooks.errors.clear();
        EXPECT_EQ(Download(Url(path)), 0u) << path;
        EXPECT_EQ(hooks.errors, std::vector<std::string>{"Not Found"}) << path;
        EXPECT_EQ(Saved(), "") << path;
    }
    EXPECT_TRUE(hooks.headers.empty());
}

TEST_F(HttpDownload, UnreachableServerIsNotFoundAndABadAddressIsAConnectError)
{
    // A port that was free a moment ago: nothing listens there.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);

    EXPECT_EQ(Download(Printf("http://127.0.0.1:%d/x.asf", ntohs(address.sin_port))), 0u);
    EXPECT_EQ(hooks.errors, std::vector<std::string>{"Not Found"});

    hooks.errors.clear();
    EXPECT_EQ(Download("http://"), 0u);
    EXPECT_EQ(hooks.errors, std::vector<std::string>{"connect error"});
    EXPECT_EQ(hooks.connecting.size(), 2u);
}

TEST_F(HttpDownload, StoredCredentialsAnswerA401WithoutAsking)
{
    StartServer();
    profile.WriteString("NetPassword\\127.0.0.1", "User", "user");
    profile.WriteString("NetPassword\\127.0.0.1", "Password", "secret");
    // A long refusal page: the first answer is dropped while the client
    // holds part of it back.
    EXPECT_EQ(Download(Url("/auth/size/5000?pad401=300000")), 5000u);
    EXPECT_EQ(Saved(), Generated(5000));
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(hooks.credentials, std::vector<std::string>{"user:secret"});
    EXPECT_TRUE(hooks.errors.empty());

    const auto heads = Heads();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].find("Authorization:"), std::string::npos);
    EXPECT_NE(heads[1].find("\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n"), std::string::npos);
    EXPECT_EQ(client().user(), "user");
    EXPECT_EQ(client().password(), "secret");
}

TEST_F(HttpDownload, TheDialogIsAskedUntilTheServerAcceptsAndCanStoreTheAnswer)
{
    StartServer();
    profile.WriteString("NetPassword\\127.0.0.1", "User", "user");
    profile.WriteString("NetPassword\\127.0.0.1", "Password", "old");
    prompts.Answer("user", "wrong");
    prompts.Answer("user", "secret", /*save=*/true);
    EXPECT_EQ(Download(Url("/auth/size/100")), 100u);
    EXPECT_EQ(Saved(), Generated(100));

    // The dialog starts from the stored pair, then from the last answer.
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0].site, "127.0.0.1");
    EXPECT_EQ(prompts.asked[0].user + ":" + prompts.asked[0].password, "user:old");
    EXPECT_EQ(prompts.asked[1].user + ":" + prompts.asked[1].password, "user:wrong");
    EXPECT_EQ(hooks.credentials, std::vector<std::string>{"user:secret"});
    EXPECT_EQ(profile.GetString("NetPassword\\127.0.0.1", "Password", ""), "secret");
    EXPECT_EQ(Heads().size(), 4u);  // none, stored, wrong, right
}

TEST_F(HttpDownload, CancellingTheDialogStopsTheClient)
{
    StartServer();
    EXPECT_EQ(Download(Url("/auth/size/100")), 0u);
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(hooks.noNext, 1);
    EXPECT_EQ(hooks.errors, std::vector<std::string>{"Not Found"});
    EXPECT_TRUE(hooks.credentials.empty());
    EXPECT_EQ(Saved(), "");

    // The stop stays: the same client reads nothing more.
    EXPECT_EQ(Download(Url("/size/100")), 0u);
    EXPECT_EQ(Saved(), "");
}

TEST_F(HttpDownload, CredentialsInTheAddressAreTriedFirstAndTheStoreAfterARefusal)
{
    StartServer();
    EXPECT_EQ(Download(Printf("http://user:secret@127.0.0.1:%d/auth/size/64", server.port())), 64u);
    ASSERT_EQ(Heads().size(), 1u);
    EXPECT_NE(Heads()[0].find("\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n"), std::string::npos);
    EXPECT_TRUE(hooks.credentials.empty());  // no 401, nothing to announce

    profile.WriteString("NetPassword\\127.0.0.1", "User", "user");
    profile.WriteString("NetPassword\\127.0.0.1", "Password", "secret");
    EXPECT_EQ(Download(Printf("http://user:bad@127.0.0.1:%d/auth/size/64", server.port())), 64u);
    EXPECT_EQ(Heads().size(), 3u);
    EXPECT_EQ(hooks.credentials, std::vector<std::string>{"user:secret"});

    // The job's own credentials go with the first request too.
    user = "user";
    password = "secret";
    EXPECT_EQ(Download(Url("/auth/size/64")), 64u);
    EXPECT_EQ(Heads().size(), 4u);
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(Saved(), Generated(64));
}

TEST_F(HttpDownload, ATextPageIsSearchedNotSaved)
{
    const std::string page =
        "<html><body>\n<a href=\"mms://media.example/live/news.asf\">watch</a>\n"
        "<a href=\"mms://other/second.asf\">not this one</a></body></html>\n";
    testsupport::WriteFile(tmp.File("page.html"), page);
    StartServer({"--file", tmp.File("page.html"), "--file-type", "text/html; charset=utf-8"});

    EXPECT_EQ(Download(Url("/file")), page.size());
    EXPECT_EQ(hooks.found, std::vector<std::string>{"mms://media.example/live/news.asf"});
    EXPECT_EQ(Saved(), "");
    EXPECT_TRUE(hooks.headers.empty());
    EXPECT_TRUE(hooks.errors.empty());

    // Without a file the page is searched all the same.
    hooks.found.clear();
    EXPECT_EQ(Download(Url("/file"), 0, /*withFile=*/false), page.size());
    EXPECT_EQ(hooks.found.size(), 1u);

    // Told to save whatever arrives, the page is saved like any body.
    hooks.found.clear();
    EXPECT_EQ(Download(Url("/file"), -1), page.size());
    EXPECT_EQ(Saved(), page);
    EXPECT_TRUE(hooks.found.empty());
}

TEST_F(HttpDownload, APageIsReadOnlyUpToAboutOneMegabyte)
{
    // Blocks of 1024: the block read once 1048576 + 1024 bytes are in
    // is the first one dropped.
    const uint32_t collected = 1048576 + 1024;
    auto pageWithLinkAt = [](size_t offset) {
        std::string page(1500000, 'x');
        page.replace(offset, 18, "\"mms://h/deep.asf\"");
        return page;
    };
    testsupport::WriteFile(tmp.File("near.html"), pageWithLinkAt(collected - 18));
    testsupport::WriteFile(tmp.File("far.html"), pageWithLinkAt(collected - 17));

    StartServer({"--file", tmp.File("near.html"), "--file-type", "text/plain"});
    EXPECT_EQ(Download(Url("/file")), collected);
    EXPECT_EQ(hooks.found, std::vector<std::string>{"mms://h/deep.asf"});
    server.Stop();

    hooks.found.clear();
    StartServer({"--file", tmp.File("far.html"), "--file-type", "text/plain"});
    EXPECT_EQ(Download(Url("/file")), collected);
    EXPECT_TRUE(hooks.found.empty());
    EXPECT_EQ(Saved(), "");
}

TEST_F(HttpDownload, ATextPageThatIsAnAsfStreamIsSaved)
{
    StartServer();
    EXPECT_EQ(Download(Url("/asfpage?size=10000")), 10000u);
    const std::string saved = Saved();
    ASSERT_EQ(saved.size(), 10000u);
    EXPECT_TRUE(asf::kHeader.Matches(reinterpret_cast<const uint8_t*>(saved.data())));
    EXPECT_EQ(saved.substr(16), Generated(10000 - 16));
    EXPECT_EQ(hooks.headers.size(), 1u);
    EXPECT_TRUE(hooks.found.empty());
}

TEST_F(HttpDownload, WithoutAFileOneBlockIsReadAndCounted)
{
    StartServer();
    EXPECT_EQ(Download(Url("/size/100000"), 0, /*withFile=*/false), 4096u);
    EXPECT_EQ(hooks.progress, std::vector<uint32_t>{4096});
    EXPECT_EQ(Download(Url("/size/1000"), 0, /*withFile=*/false), 1000u);
    EXPECT_TRUE(hooks.errors.empty());
}

TEST_F(HttpDownload, TheSizeLimitStopsAfterTheBlockThatReachesIt)
{
    env.settings.m_sizePolicy = 1;
    env.settings.m_maxSize = 2;
    env.settings.m_timePolicy = 1;  // downloads have no time limit
    env.settings.m_maxTime = 0;
    StartServer();
    EXPECT_EQ(Download(Url("/size/3145728")), 2097152u);
    EXPECT_EQ(Saved(), Generated(2097152));
    EXPECT_EQ(hooks.progress.back(), 2097152u);
    EXPECT_TRUE(hooks.errors.empty());
}

TEST_F(HttpDownload, AStopEndsAStalledDownloadAndKeepsWhatCame)
{
    env.idleTimeoutMs = 0;  // only the stop can end it
    StartServer();
    client();  // made before the stopping thread may touch it
    Clock::time_point stoppedAt;
    std::thread stopper([&] {
        const auto give_up = Clock::now() + 10s;
        while (hooks.lastProgress.load() < 4096 && Clock::now() < give_up)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(200ms);  // the rest of the bytes is in
        stoppedAt = Clock::now();
        client().Stop();
    });
    const uint32_t n = Download(Url("/stall/5000"));
    const auto returnedAt = Clock::now();
    stopper.join();

    EXPECT_LT(returnedAt - stoppedAt, 1s);
    EXPECT_EQ(n, 5000u);
    EXPECT_EQ(Saved(), Generated(5000));
    EXPECT_TRUE(hooks.errors.empty());
}

TEST_F(HttpDownload, AStopWhileWaitingForTheAnswerEndsQuietly)
{
    env.idleTimeoutMs = 0;
    StartServer();
    client();
    Clock::time_point stoppedAt;
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);
        stoppedAt = Clock::now();
        client().Stop();
    });
    const uint32_t n = Download(Url("/silent"));
    const auto returnedAt = Clock::now();
    stopper.join();
    EXPECT_LT(returnedAt - stoppedAt, 1s);
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(hooks.errors.empty());
}

TEST_F(HttpDownload, SilenceEndsTheDownloadWithAReadError)
{
    env.idleTimeoutMs = 700;
    StartServer();
    EXPECT_EQ(Download(Url("/stall/5000")), 5000u);
    EXPECT_EQ(Saved(), Generated(5000));
    EXPECT_EQ(hooks.errors, std::vector<std::string>{"read error"});

    // Silent before the answer: nothing came, so nothing was found.
    hooks.errors.clear();
    EXPECT_EQ(Download(Url("/silent")), 0u);
    EXPECT_EQ(hooks.errors, std::vector<std::string>{"Not Found"});
}

TEST_F(HttpDownload, ASlowServerIsNotSilent)
{
    // Each block takes longer than the idle time-out, but bytes keep coming.
    env.idleTimeoutMs = 1000;
    StartServer();
    EXPECT_EQ(Download(Url("/trickle/6000?chunk=500&delay=0.2")), 6000u);
    EXPECT_EQ(Saved(), Generated(6000));
    EXPECT_TRUE(hooks.errors.empty());
}

TEST_F(HttpDownload, AShortBodyKeepsWhatArrivedAndSaysSo)
{
    StartServer();
    EXPECT_EQ(Download(Url("/short/10000/6000")), 6000u);
    EXPECT_EQ(Saved(), Generated(6000));
    EXPECT_EQ(hooks.errors, std::vector<std::string>{"read error"});
}

TEST_F(HttpDownload, AFileThatTakesNothingIsAWriteError)
{
    StartServer();
    FILE* full = std::fopen("/dev/full", "wb");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    std::setvbuf(full, nullptr, _IONBF, 0);
    RecordRequest request;
    request.url = Url("/size/100000");
    request.out = full;
    EXPECT_EQ(client().Record(request), 0u);
    std::fclose(full);
    EXPECT_EQ(hooks.errors, std::vector<std::string>{"write error"});
}

}  // namespace
