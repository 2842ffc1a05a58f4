// Cost of one notification through an EventDispatch, by number of listeners (and after
// most of them left), and of a service lookup in the registry.
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "engine/scene/types/event_dispatch.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"

namespace corvane {
namespace {

class Counter : public EventListener<Counter> {
 public:
  virtual void OnValue(int value) { sum_ += value; }
  long sum() const { return sum_; }

 private:
  long sum_ = 0;
};

void BM_Send(benchmark::State& state) {
  auto dispatch = std::make_shared<EventDispatch<Counter>>();
  std::vector<std::unique_ptr<Counter>> listeners;
  for (int i = 0; i < state.range(0); ++i) {
    listeners.push_back(std::make_unique<Counter>());
    listeners.back()->RegisterOnDispatch(dispatch);
  }
  for (auto _ : state) {
    dispatch->Send(&Counter::OnValue, 1);
  }
  benchmark::DoNotOptimize(listeners.front()->sum());
}
BENCHMARK(BM_Send)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Arg(1024);

// Four listeners left of `range(0)` registered: a send costs what the four cost, not
// what the ones that left did.
void BM_SendAfterMostLeft(benchmark::State& state) {
  auto dispatch = std::make_shared<EventDispatch<Counter>>();
  std::vector<std::unique_ptr<Counter>> listeners;
  for (int i = 0; i < state.range(0); ++i) {
    listeners.push_back(std::make_unique<Counter>());
    listeners.back()->RegisterOnDispatch(dispatch);
  }
  for (size_t i = 0; i + 4 < listeners.size(); ++i) listeners[i]->UnregisterFrom(dispatch);
  for (auto _ : state) {
    dispatch->Send(&Counter::OnValue, 1);
  }
  benchmark::DoNotOptimize(listeners.back()->sum());
}
BENCHMARK(BM_SendAfterMostLeft)->Arg(64)->Arg(10000);

struct IService {
  virtual ~IService() = default;
};
struct Service : IService {};

void BM_RegistryGet(benchmark::State& state) {
  auto list = std::make_unique<service::DefinitionList>();
  list->Define<IService, Service>();
  service::Registry registry(std::move(list));
  for (auto _ : state) {
    benchmark::DoNotOptimize(registry.Get<IService>());
  }
}
BENCHMARK(BM_RegistryGet);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
