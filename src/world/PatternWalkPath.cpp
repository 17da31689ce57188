/*
 * Finds the shortest way along the top of a pattern's wall. FindWalkPath places the definition's
 * walk paths in the world, joins them into a graph, hooks the nearest points to start and target
 * into it and runs Dijkstra between the two. The graph lives only for one call, and its nodes must
 * all be in place before the search sizes its arrays. GetWalkPathHeight reads the same paths but
 * stays in the tile's own space.
 */
#include "world/PatternWalkPath.h"

#include "engine/maths/Matrix4.h"
#include "world/Pattern.h"
#include "world/PatternDef.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {
// Arms' ends closer than this meet.
constexpr float kJoinDistance = 1.0f;

// nodes and links run in parallel: links[i] lists the neighbours of nodes[i], so whoever adds a
// node must add a link list too. segments holds the stretches on which Attach looks for a nearest
// point; the search itself uses links alone.
struct Graph {
    std::vector<Vector3> nodes;
    std::vector<std::vector<size_t>> links;
    struct Segment {
        size_t a, b;
    };
    std::vector<Segment> segments;

    // Answers the first node within kJoinDistance on each axis, or adds a new one. A merged point
    // takes the older node's place: with a node at x 10.0, a point at 10.8 becomes that node,
    // while one at 11.5 gets its own. This is what connects arms that meet.
    size_t Node(const Vector3& p)
    {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (std::abs(nodes[i].x - p.x) <= kJoinDistance && std::abs(nodes[i].y - p.y) <= kJoinDistance &&
                std::abs(nodes[i].z - p.z) <= kJoinDistance)
                return i;
        nodes.push_back(p);
        links.emplace_back();
        return nodes.size() - 1;
    }
    void Link(size_t a, size_t b)
    {
        // Two neighbouring points of a path may have merged into one node, which must not become
        // its own neighbour.
        if (a == b)
            return;
        links[a].push_back(b);
        links[b].push_back(a);
        segments.push_back({a, b});
    }
};

float Distance2D(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The point of the segment nearest to p (in x and z) and its share t along a..b.
Vector3 Nearest(const Vector3& a, const Vector3& b, const Vector3& p, float& t)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float len2 = dx * dx + dz * dz;
    // Both ends may share the same x and z, as in the one-node segments made by FindWalkPath; t is
    // then 0 instead of a division by zero.
    t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / len2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    // t comes from x and z only, and the height follows it. For a (0,0,0), b (10,4,0) and p
    // (5,9,3), t is 50 / 100 = 0.5 and the point is (5,2,0).
    return Vector3{a.x + dx * t, a.y + (b.y - a.y) * t, a.z + dz * t};
}

// Puts the point of the walk nearest to p into the graph (splitting its segment) and answers
// its node.
size_t Attach(Graph& graph, const Vector3& p)
{
    // Needs at least one segment, since segments[best] is read even if the loop found nothing.
    size_t best = 0;
    float bestDistance = std::numeric_limits<float>::max(), bestT = 0.0f;
    Vector3 bestPoint;
    for (size_t i = 0; i < graph.segments.size(); ++i) {
        float t = 0.0f;
        const Vector3 q = Nearest(graph.nodes[graph.segments[i].a], graph.nodes[graph.segments[i].b], p, t);
        const float d = Distance2D(q, p);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            bestT = t;
            bestPoint = q;
        }
    }
    // A copy, because the segment is overwritten below and the push_back may move the array.
    const Graph::Segment s = graph.segments[best];
    // At an end of the segment the existing node serves, so no second node arises in the same
    // place.
    if (bestT <= 0.0f)
        return s.a;
    if (bestT >= 1.0f)
        return s.b;
    const size_t n = graph.nodes.size();
    graph.nodes.push_back(bestPoint);
    graph.links.emplace_back();
    // The direct link between a and b stays. The new node lies on the line between them, so the
    // way through it is no shortcut.
    graph.links[n] = {s.a, s.b};
    graph.links[s.a].push_back(n);
    graph.links[s.b].push_back(n);
    // The halves replace the segment, so a second point on it links to the first.
    graph.segments[best] = {s.a, n};
    graph.segments.push_back({n, s.b});
    return n;
}
} // namespace

std::vector<WalkPathPoint> FindWalkPath(const CPattern& pattern, const Vector3& start, const Vector3& target)
{
    const CPatternDef* def = pattern.GetDef();
    if (!def)
        return {};
    Graph graph;
    for (int32_t path = 0; path < PATTERN_WALK_PATHS; ++path) {
        const std::vector<Vector3>& points = def->GetWalkPath(path);
        size_t previous = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            Vector3 world;
            Vec3TransformCoord(world, points[i], pattern.GetWorldMatrix());
            const size_t node = graph.Node(world);
            if (i > 0)
                graph.Link(previous, node);
            previous = node;
        }
        // A lone point makes no link, so it gets a segment of zero length for Attach to find.
        if (points.size() == 1 && graph.segments.empty())
            graph.segments.push_back({previous, previous});
    }
    if (graph.nodes.empty())
        return {};
    // Reached when a path has several points that all merged into one node: there are nodes but no
    // segment.
    if (graph.segments.empty())
        graph.segments.push_back({0, 0});
    // The target comes second and may split a half that the start has just made, so both can lie
    // on the same stretch and still be linked directly.
    const size_t from = Attach(graph, start);
    const size_t to = Attach(graph, target);
    // Dijkstra over a handful of nodes.
    const size_t n = graph.nodes.size();
    std::vector<float> distance(n, std::numeric_limits<float>::max());
    // n is no valid node index and stands for "no predecessor" here and "none found" in the loop
    // below.
    std::vector<size_t> previous(n, n);
    std::vector<bool> done(n, false);
    distance[from] = 0.0f;
    for (size_t round = 0; round < n; ++round) {
        size_t u = n;
        for (size_t i = 0; i < n; ++i)
            if (!done[i] && distance[i] < std::numeric_limits<float>::max() && (u == n || distance[i] < distance[u]))
                u = i;
        // Ends when the rest cannot be reached, or when the target is the nearest open node and
        // its distance is final.
        if (u == n || u == to)
            break;
        done[u] = true;
        for (size_t v : graph.links[u]) {
            // Lengths count x and z only; a steep stretch costs no more than a flat one.
            const float d = distance[u] + Distance2D(graph.nodes[u], graph.nodes[v]);
            if (d < distance[v]) {
                distance[v] = d;
                previous[v] = u;
            }
        }
    }
    // Arms that do not touch leave the target without a predecessor. When start and target share a
    // node, the walk is that single point.
    if (to != from && previous[to] == n)
        return {};
    std::vector<size_t> chain;
    // Runs backwards from the target by predecessor; the loop after it turns the order round.
    for (size_t at = to; at != n; at = previous[at]) {
        chain.push_back(at);
        if (at == from)
            break;
    }
    std::vector<WalkPathPoint> walk;
    walk.reserve(chain.size());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Vector3& p = graph.nodes[*it];
        walk.push_back({p.x, p.y, p.z, WALK_PATH_DEFAULT_WIDTH});
    }
    return walk;
}

float GetWalkPathHeight(const CPattern& pattern)
{
    const CPatternDef* def = pattern.GetDef();
    if (!def)
        return 0.0f;
    for (int32_t path = 0; path < PATTERN_WALK_PATHS; ++path)
        if (const std::vector<Vector3>& points = def->GetWalkPath(path); !points.empty())
            return points.front().y;
    return 0.0f;
}
