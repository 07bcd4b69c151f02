// The HTTP(S) check through libcurl.
#include "check/HttpProbe.h"

#include "check/SocketAddress.h"

#include <QDateTime>
#include <QList>
#include <chrono>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <stdexcept>
#include <unistd.h>

using namespace CheckOutcome;

namespace {

using Clock = std::chrono::steady_clock;

// OpenSSL's verification results (X509_V_ERR_*) that the texts tell apart.
constexpr long CertNotYetValid = 9;
constexpr long CertHasExpired = 10;
constexpr long HostnameMismatch = 62;
constexpr long IpAddressMismatch = 64;

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl's own texts for a certificate without the host's name ("no alternative certificate
// subject name matches target host name", "subject name ... does not match target host name").
bool nameMismatch(const char *error)
{
    return std::strstr(error, "target host name") != nullptr;
}

int socketFamily(curl_socket_t fd)
{
    int family = AF_UNSPEC;
    socklen_t length = sizeof family;
    getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &family, &length);
    return family;
}

} // namespace

// What one request's callbacks find out.
struct HttpProbe::Transfer
{
    QByteArray needle;    // the text to find; empty: none
    QByteArray window;    // the body's end still to search, as long as the text less one
    qsizetype seen = 0;   // body bytes searched
    bool found = false;   // the text was found
    bool stopped = false; // the transfer was ended on purpose (enough is known)
    std::optional<IcmpReport> report;
    char error[CURL_ERROR_SIZE] = {}; // libcurl's words on a failure

    void reset(const QString &text)
    {
        needle = text.toUtf8();
        window.clear();
        seen = 0;
        found = false;
        stopped = false;
        report.reset();
        error[0] = '\0';
    }

    static size_t onBody(char *data, size_t size, size_t count, void *self)
    {
        auto &t = *static_cast<Transfer *>(self);
        const size_t bytes = size * count;
        // Without a text to find, the first byte of the body is all it takes.
        if (t.needle.isEmpty()) {
            t.stopped = true;
            return 0;
        }
        const qsizetype take = qMin(qsizetype(bytes), BodyLimit - t.seen);
        t.window.append(data, take);
        t.seen += take;
        if (t.window.contains(t.needle)) {
            t.found = true;
            t.stopped = true;
            return 0;
        }
        if (t.seen >= BodyLimit) {
            t.stopped = true;
            return 0;
        }
        if (t.window.size() >= t.needle.size())
            t.window.remove(0, t.window.size() - t.needle.size() + 1);
        return bytes;
    }

    static int onSocket(void *, curl_socket_t fd, curlsocktype)
    {
        keepIcmpReports(fd, socketFamily(fd));
        return CURL_SOCKOPT_OK;
    }

    // The router's word on a connection that failed is on the socket's error queue, which
    // goes with the socket: it is read here, just before the socket is closed.
    static int onClose(void *self, curl_socket_t fd)
    {
        auto &t = *static_cast<Transfer *>(self);
        if (std::optional<IcmpReport> report = takeIcmpReport(fd, socketFamily(fd)))
            t.report = report;
        return ::close(fd);
    }
};

HttpProbe::HttpProbe() : m_transfer(std::make_unique<Transfer>())
{
    initialiseCurl();
    m_curl = curl_easy_init();
    m_url = curl_url();
    if (!m_curl || !m_url) {
        if (m_curl)
            curl_easy_cleanup(m_curl);
        if (m_url)
            curl_url_cleanup(m_url);
        throw std::runtime_error("Unable to start HTTP checks");
    }
}

HttpProbe::~HttpProbe()
{
    curl_easy_cleanup(m_curl);
    curl_url_cleanup(m_url);
    curl_slist_free_all(m_connectTo);
}

void HttpProbe::prepare(const ProbeSetup &setup)
{
    m_target = CheckTarget::parse(setup.target);
    m_text = setup.target;
    m_timeoutMs = qMax(1, setup.timeoutMs);
    m_preferIPv6 = setup.preferIPv6;
    static const auto defaults = std::make_shared<const CheckSettings>();
    m_settings = setup.checks ? setup.checks : defaults;
    m_address = {};
    m_urlFault = m_target.ok() ? readUrl() : m_target.fault;
}

int HttpProbe::readUrl()
{
    return urlFault(m_url, m_target, m_text);
}

int HttpProbe::urlFault(const QString &text)
{
    const CheckTarget target = CheckTarget::parse(text);
    if (!target.ok())
        return target.fault;
    CURLU *url = curl_url();
    if (!url)
        return NoResources;
    const int fault = urlFault(url, target, text);
    curl_url_cleanup(url);
    return fault;
}

int HttpProbe::urlFault(Curl_URL *url, const CheckTarget &target, const QString &text)
{
    if (curl_url_set(url, CURLUPART_URL, text.toUtf8().constData(), 0) != CURLUE_OK)
        return BadUrl;
    char *host = nullptr;
    char *port = nullptr;
    char *zone = nullptr;
    const bool read = curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
                      curl_url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK;
    curl_url_get(url, CURLUPART_ZONEID, &zone, 0);
    QString curlHost = QString::fromUtf8(host ? host : "");
    const QString curlPort = QString::fromUtf8(port ? port : "");
    if (curlHost.startsWith(u'[') && curlHost.endsWith(u']'))
        curlHost = curlHost.sliced(1, curlHost.size() - 2);
    if (zone)
        curlHost += u'%' + QString::fromUtf8(zone);
    curl_free(host);
    curl_free(port);
    curl_free(zone);
    // Two readers of one URL that disagree on its host would send the request elsewhere than
    // the entry says: such an entry is refused.
    if (!read || curlHost.compare(target.host, Qt::CaseInsensitive) != 0 ||
        curlPort != QString::number(target.port))
        return BadUrl;
    return 0;
}

void HttpProbe::applySettings()
{
    if (m_appliedOnce && m_applied == m_settings)
        return;
    // A reset is the one way back to libcurl's own CA store once a file was set.
    curl_easy_reset(m_curl);
    CURL *c = m_curl;
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
    // An empty proxy is no proxy, whatever http_proxy and the like say.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, m_transfer.get());
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, &Transfer::onSocket);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, &Transfer::onClose);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, m_transfer.get());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, m_transfer->error);
    const CheckSettings &s = *m_settings;
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, s.followRedirects ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, s.userAgentOrDefault().toUtf8().constData());
    if (!s.caFile.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, s.caFile.toLocal8Bit().constData());
        curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    }
    m_applied = m_settings;
    m_appliedOnce = true;
}

ProbeResult HttpProbe::request()
{
    ProbeResult result;
    if (m_urlFault != 0) {
        result.outcome = m_urlFault;
        return result;
    }
    applySettings();
    int ownLookupUs = -1;
    curl_slist_free_all(m_connectTo);
    m_connectTo = nullptr;
    if (IpAddress::fromText(m_target.host).isNull()) {
        const Clock::time_point start = Clock::now();
        const std::optional<SocketAddress> address =
            resolveHost(m_target.host, m_target.port, m_preferIPv6);
        if (!address) {
            result.outcome = BadDestination;
            return result;
        }
        ownLookupUs = int(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
        m_address = address->ip;
        QString address6 = address->ip.text();
        if (address->ip.isIPv6())
            address6 = u'[' + address6.section(u'%', 0, 0) + u']';
        const QByteArray pin = QStringLiteral("%1:%2:%3:%2")
                                   .arg(m_target.host)
                                   .arg(m_target.port)
                                   .arg(address6)
                                   .toUtf8();
        m_connectTo = curl_slist_append(nullptr, pin.constData());
    } else {
        m_address = IpAddress::fromText(m_target.host);
    }
    CURL *c = m_curl;
    curl_easy_setopt(c, CURLOPT_CONNECT_TO, m_connectTo);
    curl_easy_setopt(c, CURLOPT_CURLU, m_url);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(m_timeoutMs));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeoutMs));
    curl_easy_setopt(c, CURLOPT_CERTINFO, m_target.kind == CheckKind::Https ? 1L : 0L);
    m_transfer->reset(m_settings->findText);
    const CURLcode code = curl_easy_perform(c);
    return finish(code, *m_transfer, ownLookupUs);
}

ProbeResult HttpProbe::finish(int code, const Transfer &transfer, int ownLookupUs)
{
    CURL *c = m_curl;
    ProbeResult result;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    result.httpStatus = int(status);
    char *primary = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_PRIMARY_IP, &primary) == CURLE_OK && primary && *primary)
        m_address = IpAddress::fromText(QString::fromLatin1(primary));
    const IpAddress server = m_address;

    // The times add up over a chain of redirects: each phase is the sum of the chain's.
    curl_off_t lookup = 0, connect = 0, tls = 0, pretransfer = 0, firstByte = 0;
    curl_easy_getinfo(c, CURLINFO_NAMELOOKUP_TIME_T, &lookup);
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connect);
    curl_easy_getinfo(c, CURLINFO_APPCONNECT_TIME_T, &tls);
    curl_easy_getinfo(c, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    curl_easy_getinfo(c, CURLINFO_STARTTRANSFER_TIME_T, &firstByte);
    if (ownLookupUs >= 0)
        result.phases.lookupUs = ownLookupUs + int(lookup);
    if (connect > 0)
        result.phases.connectUs = int(connect - lookup);
    if (tls > 0 && connect > 0)
        result.phases.tlsUs = int(tls - connect);
    if (firstByte > 0 && pretransfer > 0)
        result.phases.firstByteUs = int(firstByte - pretransfer);

    if (m_target.kind == CheckKind::Https) {
        curl_certinfo *chain = nullptr;
        if (curl_easy_getinfo(c, CURLINFO_CERTINFO, &chain) == CURLE_OK && chain) {
            for (int i = 0; i < chain->num_of_certs; ++i) {
                for (curl_slist *line = chain->certinfo[i]; line; line = line->next) {
                    const QByteArray text(line->data);
                    if (!text.startsWith("Expire date:"))
                        continue;
                    const qint64 expiry = expiryOf(text.sliced(12));
                    if (expiry > 0 && (result.certExpiry == 0 || expiry < result.certExpiry))
                        result.certExpiry = expiry;
                }
            }
        }
    }

    const bool answered = code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.stopped);
    if (answered && status > 0) {
        result.from = server;
        if (!m_settings->statusExpected(int(status))) {
            result.outcome = HttpStatus + int(status);
        } else if (!transfer.needle.isEmpty() && !transfer.found) {
            result.outcome = TextNotFound;
        } else {
            const qint64 us = firstByte - lookup;
            result.roundTripUs = int(us);
            result.roundTripMs = int(us / 1000);
        }
        return result;
    }

    long verify = 0;
    long systemError = 0;
    switch (code) {
    case CURLE_OK:
    case CURLE_WRITE_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        result.outcome = BadReply;
        result.from = server;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        result.outcome = TimedOut;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        result.outcome = BadDestination;
        break;
    case CURLE_COULDNT_CONNECT:
        if (transfer.report) {
            result.outcome = transfer.report->outcome != 0 ? transfer.report->outcome : TtlExpired;
            result.from = transfer.report->from;
        } else {
            curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &systemError);
            result.outcome = connectErrorOutcome(int(systemError));
            if (result.outcome == Refused)
                result.from = server;
        }
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        curl_easy_getinfo(c, CURLINFO_SSL_VERIFYRESULT, &verify);
        // libcurl checks the name itself once OpenSSL has found the chain good, and says so
        // only in its words.
        result.outcome = verify == CertHasExpired    ? TlsExpired
                         : verify == CertNotYetValid ? TlsNotYetValid
                         : verify == HostnameMismatch || verify == IpAddressMismatch ||
                                 nameMismatch(transfer.error)
                             ? TlsNameMismatch
                             : TlsUntrusted;
        result.from = server;
        break;
    case CURLE_SSL_CACERT_BADFILE:
        result.outcome = TlsCaFile;
        break;
    case CURLE_SSL_CONNECT_ERROR:
        result.outcome = TlsHandshake;
        result.from = server;
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        result.outcome = TooManyRedirects;
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
        // The entry's own scheme is http or https: after a redirect, its target's scheme is
        // another; without one, the answer was no HTTP of today (libcurl refuses HTTP/0.9).
        result.outcome = status >= 300 && status < 400 ? RedirectRefused : BadReply;
        break;
    case CURLE_GOT_NOTHING:
        result.outcome = EmptyReply;
        result.from = server;
        break;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &systemError);
        result.outcome = systemError == ECONNRESET ? Reset : ConnectFailed;
        result.from = server;
        break;
    case CURLE_URL_MALFORMAT:
        result.outcome = BadUrl;
        break;
    case CURLE_OUT_OF_MEMORY:
        result.outcome = NoResources;
        break;
    default:
        result.outcome = GeneralFailure;
        break;
    }
    return result;
}

qint64 HttpProbe::expiryOf(const QByteArray &text)
{
    static const QList<QByteArray> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QList<QByteArray> parts = text.simplified().split(' ');
    if (parts.size() != 5 || parts[4] != "GMT")
        return 0;
    const qsizetype month = months.indexOf(parts[0]);
    bool dayOk = false, yearOk = false;
    const int day = parts[1].toInt(&dayOk);
    const int year = parts[3].toInt(&yearOk);
    const QList<QByteArray> clock = parts[2].split(':');
    if (month < 0 || !dayOk || !yearOk || clock.size() != 3)
        return 0;
    bool h = false, m = false, s = false;
    const QTime time(clock[0].toInt(&h), clock[1].toInt(&m), clock[2].toInt(&s));
    const QDate date(year, int(month) + 1, day);
    if (!h || !m || !s || !time.isValid() || !date.isValid())
        return 0;
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}
