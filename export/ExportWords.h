// The words every export uses for a visit's verdict and what it came to: vexmar-cli's rows and
// metrics, the Ping view's export, a host's history and the event command. The window shows
// its own texts ("Status", "Up") where its layout gives them.
#pragma once

#include "iplist/HostVisit.h"

#include <QString>

namespace ExportWords {

// "good", "bad" or "not_visited".
QString verdict(HostVisit::Verdict verdict);

// What a visit (or the visits of a row of the history) came to, one word of a fixed set;
// empty when nothing was sent:
//   ok               every request got the host's own reply
//   partial          some did, some did not
//   timeout          none did, the last failed request timed out
//   unreachable      ... a router or the host said it cannot be reached
//   ttl_expired      ... the request's TTL ran out on the way
//   bad_destination  ... the address cannot be sent to (a name that cannot be resolved)
//   refused          ... the host refused the connection
//   http_status      ... the answer's HTTP status was not one of those expected
//   tls_error        ... TLS failed (the certificate, its name, the handshake)
//   content_mismatch ... the answer lacked the text asked for
//   redirect_error   ... a redirect could not be followed
//   bad_entry        ... the entry's TCP or URL form is faulty: nothing was sent
//   not_own_reply    no request failed, but every reply came from another address
//   error            none did, for another reason
QString outcome(const HostVisit &visit);
QString outcome(qint64 requests, qint64 good, qint64 bad, int failure);

} // namespace ExportWords
