#pragma once
// A small generic state machine: a map from each state to its transition function
// (event, shared state) -> next state.
#include <functional>
#include <map>
#include <stdexcept>

namespace jollop::framework {

template <typename I, typename E, typename S>
class TransitionMap {
 public:
  using Transition = std::function<I(const E&, S&)>;
  // Adds the state's transition; a state may be added once only.
  TransitionMap& AddTransition(const I& state, Transition transition) {
    if (!map_.emplace(state, std::move(transition)).second) throw std::invalid_argument("state added twice");
    return *this;
  }
  const Transition* Find(const I& state) const {
    auto it = map_.find(state);
    return it == map_.end() ? nullptr : &it->second;
  }

 private:
  std::map<I, Transition> map_;
};

template <typename I, typename E, typename S>
class StateMachine {
 public:
  StateMachine(S state, I initialState, TransitionMap<I, E, S> map)
      : state_(std::move(state)), initialState_(initialState), map_(std::move(map)), currentState(initialState) {}
  // The next state for the event; a state with no transition is an error (std::logic_error)
  // and leaves the current state as it was.
  I Step(const E& event) {
    const auto* transition = map_.Find(currentState);
    if (!transition) throw std::logic_error("no transition from the current state");
    currentState = (*transition)(event, state_);
    return currentState;
  }
  const S& sharedState() const { return state_; }
  I initialState() const { return initialState_; }

 private:
  S state_;
  I initialState_;
  TransitionMap<I, E, S> map_;

 public:
  I currentState;
};

}  // namespace jollop::framework
