/*
 * Keeps keyed values per node and target, and writes them into a document at a given time. setKey
 * keeps each track's keys sorted by time with one key per time. valueAt holds the end values
 * outside the keyed range and interpolates or steps between keys. apply looks up each track's node
 * in the document, then either sets a parameter or rewrites one part of the object's local matrix.
 * The name functions turn targets and interpolations into text and back.
 */
#include "headless/animation.h"

#include "plugin/host/document.h"
#include "plugin/host/node.h"
#include "plugin/host/object.h"

#include <algorithm>
#include <cmath>

namespace headless {

namespace {

Real mix(Real a, Real b, double t) {
    // Computed in double: t of 0 gives a and 1 gives b, and t of 0.25 between 2 and 6 gives 3.
    return Real(double(a) + (double(b) - double(a)) * t);
}

// Reals and vectors interpolate; every other value (and a pair of mismatched types) steps.
HostValue interpolate(const HostValue& a, const HostValue& b, double t) {
    if (const Real* ra = a.get<Real>()) {
        if (const Real* rb = b.get<Real>()) {
            return HostValue(mix(*ra, *rb, t));
        }
    }
    if (const Vector* va = a.get<Vector>()) {
        if (const Vector* vb = b.get<Vector>()) {
            return HostValue(
                Vector(mix(va->x, vb->x, t), mix(va->y, vb->y, t), mix(va->z, vb->z, t)));
        }
    }
    return a;
}

bool sameTrack(const AnimationTrack& t, uint64_t node, TrackTarget target, int32_t parameter) {
    // The parameter id only tells tracks apart for Parameter targets, so a Position track matches
    // whatever parameter is asked for.
    return t.node == node && t.target == target &&
           (target != TrackTarget::Parameter || t.parameter == parameter);
}

void applyToMatrix(HostObject& object, TrackTarget target, const Vector& v) {
    HostMatrix m = object.localMatrix();
    switch (target) {
    case TrackTarget::Position:
        m.off = v;
        break;
    case TrackTarget::Rotation: {
        // The axes keep their lengths: a rotation track leaves the scale alone.
        const HostMatrix r = rotationMatrix(v);
        m.v1 = r.v1 * length(m.v1);
        m.v2 = r.v2 * length(m.v2);
        m.v3 = r.v3 * length(m.v3);
        break;
    }
    case TrackTarget::Scale:
        // Each axis keeps its direction and takes the component as its length: a scale of (2, 1,
        // 1) makes v1 two long and leaves v2 and v3 at one.
        m.v1 = normalized(m.v1) * v.x;
        m.v2 = normalized(m.v2) * v.y;
        m.v3 = normalized(m.v3) * v.z;
        break;
    case TrackTarget::Parameter:
        // Returning here also skips setLocalMatrix, so the matrix is left as it was.
        return;
    }
    object.setLocalMatrix(m);
}

} // namespace

void AnimationTrack::setKey(double time, const HostValue& value, Interpolation interpolation) {
    // lower_bound finds the first key not earlier than time, so an equal time replaces that key in
    // place. With keys at 0 and 10, a key at 5 is inserted between them.
    const auto at = std::lower_bound(keys.begin(), keys.end(), time,
                                     [](const AnimationKey& k, double t) { return k.time < t; });
    if (at != keys.end() && at->time == time) {
        at->value = value;
        at->interpolation = interpolation;
        return;
    }
    keys.insert(at, AnimationKey{time, value, interpolation});
}

std::optional<HostValue> AnimationTrack::valueAt(double time) const {
    if (keys.empty()) {
        return std::nullopt;
    }
    // A time that is no number holds the first key's value too.
    if (!(time > keys.front().time)) {
        return keys.front().value;
    }
    if (time >= keys.back().time) {
        return keys.back().value;
    }
    // time lies after the first key and before the last, so next is never begin or end and next -
    // 1 is valid. With keys at 0 and 10 and a time of 4, next is the key at 10 and t = (4 - 0) /
    // 10 = 0.4. The divisor is positive because key times are unique and sorted.
    const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                       [](double t, const AnimationKey& k) { return t < k.time; });
    const AnimationKey& from = *(next - 1);
    // The earlier key's interpolation governs the whole span up to the next key.
    if (from.interpolation == Interpolation::Step) {
        return from.value;
    }
    const double t = (time - from.time) / (next->time - from.time);
    return interpolate(from.value, next->value, t);
}

AnimationTrack& Animation::track(uint64_t node, TrackTarget target, int32_t parameter) {
    for (AnimationTrack& t : tracks_) {
        if (sameTrack(t, node, target, parameter)) {
            return t;
        }
    }
    AnimationTrack t;
    t.node = node;
    t.target = target;
    // A new non-parameter track stores parameter 0, and sameTrack ignores the parameter for it.
    t.parameter = target == TrackTarget::Parameter ? parameter : 0;
    tracks_.push_back(std::move(t));
    return tracks_.back();
}

const AnimationTrack* Animation::find(uint64_t node, TrackTarget target, int32_t parameter) const {
    for (const AnimationTrack& t : tracks_) {
        if (sameTrack(t, node, target, parameter)) {
            return &t;
        }
    }
    return nullptr;
}

// Tracks are applied in stored order. A track whose node is not in the document, or that has no
// keys, is skipped. Matrix targets change nothing unless the node is an object and the value is a
// vector.
void Animation::apply(HostDocument& doc, double time) const {
    for (const AnimationTrack& track : tracks_) {
        HostNode* node = doc.findNode(track.node);
        const std::optional<HostValue> value = track.valueAt(time);
        if (node == nullptr || !value) {
            continue;
        }
        if (track.target == TrackTarget::Parameter) {
            node->setParameter(track.parameter, *value);
            continue;
        }
        HostObject* object = node->toObject();
        const Vector* v = value->get<Vector>();
        if (object != nullptr && v != nullptr) {
            applyToMatrix(*object, track.target, *v);
        }
    }
}

// The three angles are in radians. Each matrix lists its offset (left zero) and then its three
// axes. Heading turns about y, pitch about x and bank about z, and the product multiplies heading
// first.
HostMatrix rotationMatrix(const Vector& hpb) {
    const Real ch = std::cos(hpb.x), sh = std::sin(hpb.x);
    const Real cp = std::cos(hpb.y), sp = std::sin(hpb.y);
    const Real cb = std::cos(hpb.z), sb = std::sin(hpb.z);
    const HostMatrix heading{{0, 0, 0}, {ch, 0, -sh}, {0, 1, 0}, {sh, 0, ch}};
    const HostMatrix pitch{{0, 0, 0}, {1, 0, 0}, {0, cp, sp}, {0, -sp, cp}};
    const HostMatrix bank{{0, 0, 0}, {cb, sb, 0}, {-sb, cb, 0}, {0, 0, 1}};
    return heading * pitch * bank;
}

const char* trackTargetName(TrackTarget target) {
    switch (target) {
    case TrackTarget::Position:
        return "position";
    case TrackTarget::Rotation:
        return "rotation";
    case TrackTarget::Scale:
        return "scale";
    case TrackTarget::Parameter:
        return "parameter";
    }
    // Reached only for a value outside the four enumerators.
    return "parameter";
}

bool trackTargetFromName(const std::string& name, TrackTarget& target) {
    for (TrackTarget t : {TrackTarget::Position, TrackTarget::Rotation, TrackTarget::Scale,
                          TrackTarget::Parameter}) {
        // Unknown names leave target unchanged and return false.
        if (name == trackTargetName(t)) {
            target = t;
            return true;
        }
    }
    return false;
}

const char* interpolationName(Interpolation interpolation) {
    // Any value other than Step is named linear.
    return interpolation == Interpolation::Step ? "step" : "linear";
}

bool interpolationFromName(const std::string& name, Interpolation& interpolation) {
    if (name == "linear") {
        interpolation = Interpolation::Linear;
        return true;
    }
    if (name == "step") {
        interpolation = Interpolation::Step;
        return true;
    }
    return false;
}

} // namespace headless
