/*
 * Repeats one exchange, supplied as a function, until an attempt is accepted or the count runs
 * out, logging each failure on lcLink at debug level. The caller gets the last attempt's result,
 * so a give-up carries the final reason and diagnosis code.
 */
#include "attempts.h"

#include "link_log.h"

namespace rqv5 {

AttemptResult runAttempts(const QString& what, int count, const std::function<AttemptResult()>& attempt,
                          PacketCounts* counts) {
    // With a count of zero or less the loop never runs, and this "not tried" failure, coded
    // Answered, is returned.
    AttemptResult result = AttemptResult::failed(QStringLiteral("not tried"));
    for (int n = 1; n <= count; ++n) {
        if (counts) {
            ++counts->sent;
            // The comparison adds 1 from the second attempt on: three failed attempts add 3 to
            // sent and 2 to repeated.
            counts->repeated += n > 1;
        }
        result = attempt();
        if (result.accepted)
            return result;
        const int left = count - n;
        if (left > 0)
            qCDebug(lcLink).noquote() << QStringLiteral("%1: attempt %2 of %3 %4; %5 left, repeating")
                                             .arg(what)
                                             .arg(n)
                                             .arg(count)
                                             .arg(result.why)
                                             .arg(left);
        else
            qCDebug(lcLink).noquote() << QStringLiteral("%1: attempt %2 of %3 %4; none left, giving up")
                                             .arg(what)
                                             .arg(n)
                                             .arg(count)
                                             .arg(result.why);
    }
    return result;
}

} // namespace rqv5
