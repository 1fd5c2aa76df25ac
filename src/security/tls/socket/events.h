#pragma once

// The handler types that the transport, TLS and SSH components share. Each takes the class of its
// sender as a parameter.

#include <exception>
#include <functional>
#include <memory>
#include <string_view>

#include "runtime/text/bytes.h"

namespace xelvantis {

class TCRVioTcp;
class TScTCPConnection;

template <class Stream>
using TScWriteDataToStreamEvent = std::function<void(Stream&, TByteView data)>;
template <class Stream>
using TScReadDataFromStreamEvent = std::function<size_t(Stream&, TByteSpan buffer)>;

template <class Sender>
using TScAfterClientHelloMessageEvent = std::function<void(Sender&, bool& cancel)>;
template <class Sender>
using TScGetTicketNameAndPasswordEvent =
    std::function<void(Sender&, TBytes& ticket_name, TBytes& password)>;
template <class Sender>
using TScGetPasswordByTicketNameEvent =
    std::function<void(Sender&, TByteView ticket_name, TBytes& password)>;

template <class Sender>
using TScAsyncReceiveEvent = std::function<void(Sender&)>;
template <class Sender>
using TScErrorEvent = std::function<void(Sender&, const std::exception& error)>;
template <class Sender>
using TScConnectChangeEvent = std::function<void(Sender&, bool connecting)>;
template <class Sender>
using TScBannerEvent = std::function<void(Sender&, std::string_view banner)>;
template <class Sender>
using TScSendLineEvent = std::function<void(Sender&, std::string_view line)>;
template <class Sender>
using TScReadLineEvent = TScSendLineEvent<Sender>;

template <class Sender>
using TScAfterAcceptEvent = std::function<void(Sender&, std::unique_ptr<TCRVioTcp> vio)>;
template <class Sender>
using TScAcceptConnectionEvent =
    std::function<void(Sender&, const std::shared_ptr<TScTCPConnection>&, bool& cancel)>;
template <class Sender>
using TScCheckIfStopListenEvent = std::function<void(Sender&, bool& need_stop)>;
template <class Sender>
using TScProcessConnectionEvent =
    std::function<void(Sender&, const std::shared_ptr<TScTCPConnection>&)>;

}  // namespace xelvantis
