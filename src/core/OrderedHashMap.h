#pragma once
// COrderedHashMap: the hash map of the simulation, whose iteration order is part of the game.
//
// Wherever the game walks a map and acts on each entry (unit names, trigger engines, banners,
// upgrade targets, AI modules, ...), every machine of a lockstep game must visit the entries in
// the same order, and a savegame writes them in that order. The order is fixed here once:
//   - a key falls into bucket Hash(key) mod bucket count (17 unless the owner says otherwise);
//   - a new key goes to the front of its bucket's chain; assigning to a key that is already
//     there keeps its place;
//   - iteration visits the buckets in ascending order and each chain from its front, so within
//     one bucket the key inserted last comes first.
// Hashes: 32-bit integers (and enums) hash to (unsigned) key >> 4; texts to h = h * 33 + byte
// (bytes taken as unsigned, h starts at 0, 32-bit wrap). Other key types pass their own hasher
// (for example the product x * z of a map cell).
//
// Erasing an entry invalidates only iterators to it. Inserting never invalidates iterators.
// The buckets are made at the first insertion: most maps of a unit stay empty all its life.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

inline constexpr uint32_t ORDERED_HASH_DEFAULT_BUCKETS = 17;

template <class K, class Enable = void> struct COrderedHash {
    static_assert(sizeof(K) == 0, "key type without a hash: pass a hasher to COrderedHashMap");
};

template <class K> struct COrderedHash<K, std::enable_if_t<std::is_integral_v<K> || std::is_enum_v<K>>> {
    uint32_t operator()(K key) const { return static_cast<uint32_t>(key) >> 4; }
};

template <> struct COrderedHash<std::string> {
    uint32_t operator()(std::string_view key) const
    {
        uint32_t h = 0;
        for (char c : key)
            h = h * 33u + static_cast<unsigned char>(c);
        return h;
    }
};

template <class K, class V, class Hash = COrderedHash<K>> class COrderedHashMap {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<const K, V>;

private:
    using Chain = std::list<value_type>;

    template <bool Const> class Iter {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = COrderedHashMap::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;
        using Buckets = std::conditional_t<Const, const std::vector<Chain>, std::vector<Chain>>;
        using ChainIt = std::conditional_t<Const, typename Chain::const_iterator, typename Chain::iterator>;

        Iter() = default;
        // A const iterator from a plain one.
        template <bool C = Const, class = std::enable_if_t<C>>
        Iter(const Iter<false>& other) : m_Buckets(other.m_Buckets), m_Bucket(other.m_Bucket), m_It(other.m_It)
        {
        }
        reference operator*() const { return *m_It; }
        pointer operator->() const { return &*m_It; }
        Iter& operator++()
        {
            ++m_It;
            SkipEmpty();
            return *this;
        }
        Iter operator++(int)
        {
            Iter old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const Iter& a, const Iter& b)
        {
            return a.m_Bucket == b.m_Bucket && (a.m_Bucket == a.End() || a.m_It == b.m_It);
        }

    private:
        friend class COrderedHashMap;
        friend class Iter<!Const>;
        Iter(Buckets* buckets, size_t bucket, ChainIt it) : m_Buckets(buckets), m_Bucket(bucket), m_It(it) {}
        size_t End() const { return m_Buckets ? m_Buckets->size() : 0; }
        void SkipEmpty()
        {
            while (m_Bucket < m_Buckets->size() && m_It == (*m_Buckets)[m_Bucket].end()) {
                if (++m_Bucket < m_Buckets->size())
                    m_It = (*m_Buckets)[m_Bucket].begin();
            }
        }

        Buckets* m_Buckets = nullptr;
        size_t m_Bucket = 0;
        ChainIt m_It{};
    };

public:
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    explicit COrderedHashMap(uint32_t bucketCount = ORDERED_HASH_DEFAULT_BUCKETS)
        : m_BucketCount(bucketCount ? bucketCount : 1)
    {
    }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    uint32_t bucket_count() const { return m_BucketCount; }
    uint32_t bucket(const K& key) const { return Hash{}(key) % bucket_count(); }

    iterator begin() { return First<false>(this); }
    iterator end() { return iterator(&m_Buckets, m_BucketCount, {}); }
    const_iterator begin() const { return First<true>(this); }
    const_iterator end() const { return const_iterator(&m_Buckets, m_BucketCount, {}); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    iterator find(const K& key)
    {
        if (m_Buckets.empty())
            return end();
        const uint32_t b = bucket(key);
        for (auto it = m_Buckets[b].begin(); it != m_Buckets[b].end(); ++it)
            if (it->first == key)
                return iterator(&m_Buckets, b, it);
        return end();
    }
    const_iterator find(const K& key) const
    {
        if (m_Buckets.empty())
            return end();
        const uint32_t b = bucket(key);
        for (auto it = m_Buckets[b].cbegin(); it != m_Buckets[b].cend(); ++it)
            if (it->first == key)
                return const_iterator(&m_Buckets, b, it);
        return end();
    }
    bool contains(const K& key) const { return find(key) != end(); }
    size_t count(const K& key) const { return contains(key) ? 1 : 0; }

    // Null when the key is absent.
    V* Lookup(const K& key)
    {
        auto it = find(key);
        return it == end() ? nullptr : &it->second;
    }
    const V* Lookup(const K& key) const
    {
        auto it = find(key);
        return it == end() ? nullptr : &it->second;
    }

    // A missing key is inserted (at the front of its chain) with a value-initialised V.
    V& operator[](const K& key) { return try_emplace(key).first->second; }

    template <class... Args> std::pair<iterator, bool> try_emplace(const K& key, Args&&... args)
    {
        auto it = find(key);
        if (it != end())
            return {it, false};
        if (m_Buckets.empty())
            m_Buckets.resize(m_BucketCount);
        const uint32_t b = bucket(key);
        m_Buckets[b].emplace_front(std::piecewise_construct, std::forward_as_tuple(key),
                                   std::forward_as_tuple(std::forward<Args>(args)...));
        ++m_Size;
        return {iterator(&m_Buckets, b, m_Buckets[b].begin()), true};
    }
    // Replaces the value of a present key in place.
    template <class M> std::pair<iterator, bool> insert_or_assign(const K& key, M&& value)
    {
        auto result = try_emplace(key, std::forward<M>(value));
        if (!result.second)
            result.first->second = std::forward<M>(value);
        return result;
    }

    // Returns the iterator after the erased entry.
    iterator erase(const_iterator pos)
    {
        const size_t b = pos.m_Bucket;
        auto next = m_Buckets[b].erase(pos.m_It);
        --m_Size;
        iterator it(&m_Buckets, b, next);
        it.SkipEmpty();
        return it;
    }
    size_t erase(const K& key)
    {
        auto it = find(key);
        if (it == end())
            return 0;
        erase(const_iterator(it));
        return 1;
    }
    void clear()
    {
        for (Chain& chain : m_Buckets)
            chain.clear();
        m_Size = 0;
    }

private:
    template <bool Const, class Self> static Iter<Const> First(Self* self)
    {
        auto& buckets = self->m_Buckets;
        if (buckets.empty())
            return Iter<Const>(&buckets, self->m_BucketCount, {});
        Iter<Const> it(&buckets, 0, buckets[0].begin());
        it.SkipEmpty();
        return it;
    }

    uint32_t m_BucketCount;
    std::vector<Chain> m_Buckets; // empty until the first insertion
    size_t m_Size = 0;
};
