#include <base/hashmap.h>
#include <base/random.h>
#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>
#include "benchcontext.h"
#include <benchmark/benchmark.h>
#include <string>
#include <unordered_map>
#include <vector>

// Identifier-like keys: a letter, then 4 to 15 letters, digits and underscores
static std::vector<std::string> makeKeys(size_t count, unsigned seed, const char* prefix) {
	static const char chars[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
	base::seedRandom(seed);
	std::vector<std::string> keys;
	keys.reserve(count);
	for(size_t i = 0; i < count; ++i) {
		std::string key = prefix;
		key += (char)('a' + base::random() % 26);
		int length = 4 + base::random() % 12;
		for(int c = 0; c < length; ++c) key += chars[base::random() % 37];
		// A running number keeps the keys distinct
		key += std::to_string(i);
		keys.push_back(key);
	}
	return keys;
}

static const std::vector<std::string>& keys(size_t count) {
	static std::unordered_map<size_t, std::vector<std::string>> cache;
	auto it = cache.find(count);
	if(it == cache.end()) it = cache.emplace(count, makeKeys(count, 1, "")).first;
	return it->second;
}

static const std::vector<std::string>& missingKeys(size_t count) {
	static std::unordered_map<size_t, std::vector<std::string>> cache;
	auto it = cache.find(count);
	if(it == cache.end()) it = cache.emplace(count, makeKeys(count, 2, "Q")).first;
	return it->second;
}

// Keys a case works on; in quick mode a thousand at most (the sanitised build checks the whole
// table on every change, so the large maps would take hours there)
static size_t keyCount(const benchmark::State& state) { return (size_t)benchSize(state.range(0), 1000); }

// One adapter per map, so every task runs the same code over each
struct BaseMap {
	base::HashMap<int> map{8};
	void insert(const std::string& key, int value) { map[key.c_str()] = value; }
	bool find(const std::string& key) const { return map.contains(key.c_str()); }
	void erase(const std::string& key) { map.erase(key.c_str()); }
	template<class F> void each(F f) const {
		for(const auto& e : map) f(e.value);
	}
};

// The peers share one interface
template<class Map>
struct PeerMap {
	Map map;
	void insert(const std::string& key, int value) { map[key] = value; }
	bool find(const std::string& key) const { return map.find(key) != map.end(); }
	void erase(const std::string& key) { map.erase(key); }
	template<class F> void each(F f) const {
		for(const auto& e : map) f(e.second);
	}
};
using StdMap = PeerMap<std::unordered_map<std::string, int>>;
using AbslMap = PeerMap<absl::flat_hash_map<std::string, int>>;

template<class M>
static M filled(const std::vector<std::string>& keys) {
	M m;
	for(size_t i = 0; i < keys.size(); ++i) m.insert(keys[i], (int)i);
	return m;
}

template<class M>
static void insert(benchmark::State& state) {
	const auto& k = keys(keyCount(state));
	for(auto _ : state) {
		M m = filled<M>(k);
		benchmark::DoNotOptimize(m);
	}
	state.SetItemsProcessed(state.iterations() * k.size());
}

template<class M>
static void lookup(benchmark::State& state, const std::vector<std::string>& probes) {
	const M m = filled<M>(keys(keyCount(state)));
	for(auto _ : state) {
		int found = 0;
		for(const std::string& key : probes) found += m.find(key);
		benchmark::DoNotOptimize(found);
	}
	state.SetItemsProcessed(state.iterations() * probes.size());
}

template<class M>
static void lookupHit(benchmark::State& state) {
	lookup<M>(state, keys(keyCount(state)));
}

template<class M>
static void lookupMiss(benchmark::State& state) {
	lookup<M>(state, missingKeys(keyCount(state)));
}

template<class M>
static void eraseInsert(benchmark::State& state) {
	const auto& k = keys(keyCount(state));
	M m = filled<M>(k);
	for(auto _ : state) {
		for(size_t i = 0; i < k.size(); ++i) {
			m.erase(k[i]);
			m.insert(k[i], (int)i);
		}
	}
	state.SetItemsProcessed(state.iterations() * k.size());
}

template<class M>
static void iterate(benchmark::State& state) {
	const M m = filled<M>(keys(keyCount(state)));
	for(auto _ : state) {
		long sum = 0;
		m.each([&](int v) { sum += v; });
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * keyCount(state));
}

// Small maps (an element's attributes, a widget's properties) as well as large ones
static void sizes(benchmark::internal::Benchmark* b) {
	b->Arg(8)->Arg(30);
	for(int n = 100; n <= 1000000; n *= 10) b->Arg(n);
}

#define HASHMAP_TASK(task, fn)                                               \
	BENCHMARK(fn<BaseMap>)->Name(task "/base")->Apply(sizes);                \
	BENCHMARK(fn<StdMap>)->Name(task "/std_unordered_map")->Apply(sizes);    \
	BENCHMARK(fn<AbslMap>)->Name(task "/absl_flat_hash_map")->Apply(sizes)

HASHMAP_TASK("HashMapInsert", insert);
HASHMAP_TASK("HashMapLookupHit", lookupHit);
HASHMAP_TASK("HashMapLookupMiss", lookupMiss);
HASHMAP_TASK("HashMapEraseInsert", eraseInsert);
HASHMAP_TASK("HashMapIterate", iterate);

// The key hash alone, over the keys that the misses probe with. The map's hash decides its slot
// order, so it cannot change; this shows how much of a lookup it takes against the peer's hash.
static void keyHashBase(benchmark::State& state) {
	const auto& probes = missingKeys(keyCount(state));
	for(auto _ : state) {
		uint32_t sum = 0;
		for(const std::string& key : probes) sum += base::HashMap<int>::hash(key.c_str());
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * probes.size());
}

static void keyHashAbsl(benchmark::State& state) {
	const auto& probes = missingKeys(keyCount(state));
	absl::Hash<std::string> hasher;
	for(auto _ : state) {
		size_t sum = 0;
		for(const std::string& key : probes) sum += hasher(key);
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * probes.size());
}

BENCHMARK(keyHashBase)->Name("HashMapKeyHash/base")->Arg(10000);
BENCHMARK(keyHashAbsl)->Name("HashMapKeyHash/absl_flat_hash_map")->Arg(10000);
