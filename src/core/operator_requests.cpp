/*
 * Makes the shared mailbox on first use, even when threads race.
 */
#include "core/operator_requests.h"

namespace mivora {

RequestMailbox& Requests()
{
    static RequestMailbox mailbox;
    return mailbox;
}

}  // namespace mivora
