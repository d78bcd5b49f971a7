#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "model/foundation/Log.h"
#include "model/util/HttpLog.h"
#include "support/TestSupport.h"

namespace {

class HttpLogTest : public testing::Test {
protected:
    // The capture restores the mask it found when it goes.
    HttpLogTest() { Log::setMask(LogFlagError | LogFlagWarning | LogFlagInfo | LogFlagDebug); }

    QStringList texts() const {
        QStringList texts;
        for (const LogMessage &message : m_log.messages())
            texts << message.text;
        return texts;
    }

    HttpRequestRecord request() const {
        return {"PUT",
                QUrl("https://alice:secret@cal.example.com/dav/home/event.ics"),
                {{"Content-Type", "text/calendar; charset=utf-8"},
                 {"Authorization", "Basic YWxpY2U6c2VjcmV0"},
                 {"If-Match", "\"42\""}},
                "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"};
    }

    LogCapture m_log;
};

TEST_F(HttpLogTest, RequestIsLoggedWithAuthorizationMaskedAndBodyWhenItsLevelIsOn) {
    HttpLog::logWithBodyAtLevel(request(), LogFlagVerbose);
    const QString headers =
        "PUT https://alice@cal.example.com/dav/home/event.ics\n"
        "Content-Type: text/calendar; charset=utf-8\n"
        "Authorization: <>\n"
        "If-Match: \"42\"\n";
    ASSERT_EQ(texts(), QStringList({"send request =>\n" + headers}));
    EXPECT_FALSE(texts()[0].contains("YWxpY2U6c2VjcmV0"));
    EXPECT_FALSE(texts()[0].contains("secret"));
    EXPECT_EQ(m_log.messages()[0].flag, LogFlagDebug);

    HttpLog::logBodyIfNotAlreadyLoggedAtLevel(request(), LogFlagVerbose);
    EXPECT_EQ(texts().last(), "request body:\nBEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n\n");

    m_log.clear();
    Log::setMask(Log::mask() | LogFlagVerbose);
    HttpLog::logWithBodyAtLevel(request(), LogFlagVerbose);
    HttpLog::logBodyIfNotAlreadyLoggedAtLevel(request(), LogFlagVerbose);
    EXPECT_EQ(texts(), QStringList({"send request =>\n" + headers +
                                    "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n\n"}));
}

TEST_F(HttpLogTest, AuthorizationHeaderIsMaskedWhateverItsCase) {
    HttpRequestRecord get{
        "GET", QUrl("https://x.example/"), {{"authorization", "Bearer ya29.token"}}, {}};
    HttpLog::logWithBodyAtLevel(get, LogFlagDebug);
    EXPECT_EQ(texts(),
              QStringList({"send request =>\nGET https://x.example/\nauthorization: <>\n\n"}));
    m_log.clear();
    HttpLog::logBodyIfNotAlreadyLoggedAtLevel(get, LogFlagVerbose);  // no body, nothing to add
    EXPECT_TRUE(texts().isEmpty());
}

TEST_F(HttpLogTest, NothingIsBuiltOrWrittenWithoutDebugLevel) {
    Log::setMask(LogFlagError | LogFlagWarning | LogFlagInfo);
    HttpLog::logWithBodyAtLevel(request(), LogFlagInfo);
    HttpLog::logBodyIfNotAlreadyLoggedAtLevel(request(), LogFlagVerbose);
    HttpLog::log({200, QUrl("https://x.example/"), {}}, "ok", LogFlagInfo);
    EXPECT_TRUE(texts().isEmpty());
}

TEST_F(HttpLogTest, ResponsesNameTheStatusWhenItIsNotASuccess) {
    const HttpResponseRecord created{
        201, QUrl("https://cal.example.com/e.ics"), {{"ETag", "\"43\""}}};
    HttpLog::log(created, "", LogFlagVerbose);
    const HttpResponseRecord conflict{
        412, QUrl("https://cal.example.com/e.ics"), {{"Content-Type", "text/plain"}}};
    HttpLog::log(conflict, "Precondition Failed", LogFlagDebug);
    EXPECT_EQ(
        texts(),
        QStringList(
            {"received response =>\nHTTP 201\nURL: https://cal.example.com/e.ics\nETag: \"43\"\n",
             "received 412 response =>\nHTTP 412\nURL: https://cal.example.com/e.ics\n"
             "Content-Type: text/plain\nPrecondition Failed\n"}));
}

TEST(HttpLogBody, XmlBodiesAreIndentedWhenTheyParse) {
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:multistatus xmlns:d=\"DAV:\"><d:response>"
        "<d:href>/dav/home/</d:href><d:propstat><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
        "</d:response></d:multistatus>";
    const QString indented =
        HttpLog::bodyStringFromData(xml, {{"content-type", "application/xml; charset=utf-8"}});
    EXPECT_EQ(indented,
              "<?xml version=\"1.0\"?>\n"
              "<d:multistatus xmlns:d=\"DAV:\">\n"
              "  <d:response>\n"
              "    <d:href>/dav/home/</d:href>\n"
              "    <d:propstat>\n"
              "      <d:status>HTTP/1.1 200 OK</d:status>\n"
              "    </d:propstat>\n"
              "  </d:response>\n"
              "</d:multistatus>\n");
    // Already indented XML is not indented twice.
    EXPECT_EQ(HttpLog::bodyStringFromData(indented.toUtf8(), {{"Content-Type", "text/xml"}}),
              indented);
    // Default namespaces, attributes and escaped calendar data survive.
    EXPECT_EQ(HttpLog::bodyStringFromData(
                  "<propfind xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><prop>"
                  "<C:calendar-data C:content-type=\"text/calendar\">SUMMARY:A &amp; B &lt;x&gt;"
                  "</C:calendar-data></prop></propfind>",
                  {{"Content-Type", "text/xml; charset=\"utf-8\""}}),
              "<propfind xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">\n"
              "  <prop>\n"
              "    <C:calendar-data C:content-type=\"text/calendar\">SUMMARY:A &amp; B "
              "&lt;x&gt;</C:calendar-data>\n"
              "  </prop>\n"
              "</propfind>\n");
    // Broken XML and XML without an XML content type are shown as they are.
    EXPECT_EQ(HttpLog::bodyStringFromData("<a><b></a>", {{"Content-Type", "text/xml"}}),
              "<a><b></a>");
    EXPECT_EQ(HttpLog::bodyStringFromData("<a><b/></a>", {{"Content-Type", "text/plain"}}),
              "<a><b/></a>");
}

TEST(HttpLogBody, LongBodiesAreCutAndBinaryBodiesAreNamed) {
    EXPECT_EQ(HttpLog::bodyStringFromData("\x89PNG\r\n\x1a\n\xff\xfe", {}), "<data>");
    EXPECT_EQ(HttpLog::bodyStringFromData("Grüße", {}), "Grüße");
    EXPECT_EQ(HttpLog::bodyStringFromData(QByteArray(), {}), "");

    const QByteArray exact(HttpLog::kMaximumBodySize, 'a');
    EXPECT_EQ(HttpLog::bodyStringFromData(exact, {}), QString(exact));

    // One byte over: cut, and a character split by the cut is left out whole.
    QByteArray longBody(HttpLog::kMaximumBodySize - 1, 'b');
    longBody += "€ tail";  // "€" is three bytes, of which one fits
    const QString cut = HttpLog::bodyStringFromData(longBody, {{"Content-Type", "text/xml"}});
    EXPECT_EQ(cut, QString(QByteArray(HttpLog::kMaximumBodySize - 1, 'b')) + "...truncated...");
}

}  // namespace
