#include "platform/runtime/Publisher.h"

#include <algorithm>
#include <boost/container/small_vector.hpp>

namespace Nubo {

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  reset();
  subscriber_ = std::move(other.subscriber_);
  return *this;
}

void Subscription::reset() {
  const auto subscriber = std::move(subscriber_);
  if (subscriber && subscriber->publisher != nullptr) {
    subscriber->publisher->subscriberRemove(*subscriber);
  }
}

PublisherBase::~PublisherBase() {
  for (const auto& subscriber : subscribers_) subscriber->publisher = nullptr;
}

bool PublisherBase::isHeard() const {
  return std::ranges::any_of(subscribers_, [](const auto& subscriber) {
    return subscriber->reactor == nullptr || subscriber->reactor->hasNotificationActive();
  });
}

Subscription PublisherBase::add(const Node* reactor,
                                std::function<void(const void*)> handler) const {
  subscribers_.push_back(
      std::make_shared<Subscriber>(Subscriber{this, reactor, std::move(handler)}));
  return Subscription(subscribers_.back());
}

void PublisherBase::subscriberRemove(Subscriber& subscriber) const {
  subscriber.publisher = nullptr;
  std::erase_if(subscribers_, [&](const auto& held) { return held.get() == &subscriber; });
}

void PublisherBase::deliver(const void* argument) const {
  if (subscribers_.empty()) return;
  const Ptr<const Node> held(node_);
  const boost::container::small_vector<std::shared_ptr<Subscriber>, 4> subscribers(
      subscribers_.begin(), subscribers_.end());
  for (const auto& subscriber : subscribers) {
    if (subscriber->publisher == nullptr) continue;
    if (const HandlerScope scope(subscriber->reactor); scope) subscriber->handler(argument);
  }
}

}  // namespace Nubo
