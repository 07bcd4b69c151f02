// The HTTP(S) check through libcurl: one request of the entry's URL per request of the visit,
// the time to the answer's first byte its round trip.
#pragma once

#include "check/Probe.h"
#include "iplist/CheckTarget.h"

#include <QByteArray>
#include <memory>

typedef void CURL;
struct Curl_URL;
struct curl_slist;

// One easy handle per worker, kept for its life; each request makes a connection of its own
// (no reuse between requests, so that every one measures a fresh connect and handshake), and
// a name is resolved afresh by the probe itself, as the TCP check resolves it, so that the
// request goes to the address the program's rule picks (CURLOPT_CONNECT_TO) and to no other.
// The URL is read by libcurl's own parser, whose host and port must be those the entry's
// form gave, or nothing is sent. No proxy is ever used, whatever the environment says; a
// redirect is followed only when the settings say so, and only to http or https.
//
// Good: an answer whose status is one of the settings' (2xx and 3xx by default) and, when the
// settings ask for a text, whose body (its first megabyte) holds it. Without a text to find,
// the transfer ends at the body's first byte. For HTTPS the server is verified against the
// system's CA store or the settings' CA file alone, and the earliest expiry of the certificates
// it sent is kept.
class HttpProbe final : public Probe
{
public:
    // Throws std::runtime_error when libcurl cannot give a handle.
    HttpProbe();
    ~HttpProbe() override;
    HttpProbe(const HttpProbe &) = delete;
    HttpProbe &operator=(const HttpProbe &) = delete;

    CheckKind kind() const override { return m_target.kind; }
    void prepare(const ProbeSetup &setup) override;
    ProbeResult request() override;
    IpAddress targetAddress() const override { return m_address; }

    // The most of a body searched for the settings' text.
    static constexpr qsizetype BodyLimit = 1024 * 1024;

    // The expiry of a certificate as libcurl's certificate information writes it ("Mar  7
    // 12:00:00 2031 GMT"), in seconds since the epoch; 0 for a text of another form.
    static qint64 expiryOf(const QByteArray &text);

    // What keeps an HTTP(S) form from being requested: its own fault (CheckTarget), or BadUrl
    // when libcurl reads another host or port in it than the form gives; 0 for none.
    static int urlFault(const QString &text);

    struct Transfer;

private:
    static int urlFault(Curl_URL *url, const CheckTarget &target, const QString &text);
    void applySettings();
    // 0 when libcurl reads the URL as the entry's form does; else its fault.
    int readUrl();
    ProbeResult finish(int code, const Transfer &transfer, int ownLookupUs);

    CURL *m_curl = nullptr;
    Curl_URL *m_url = nullptr;
    curl_slist *m_connectTo = nullptr;
    std::unique_ptr<Transfer> m_transfer;

    CheckTarget m_target;
    QString m_text;
    int m_urlFault = 0;
    int m_timeoutMs = 1000;
    bool m_preferIPv6 = false;
    std::shared_ptr<const CheckSettings> m_settings;
    std::shared_ptr<const CheckSettings> m_applied; // what the handle holds now
    bool m_appliedOnce = false;
    IpAddress m_address;
};
