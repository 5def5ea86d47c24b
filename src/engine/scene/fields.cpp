// JSON values into reflected fields. Every read checks type and range; nothing is written
// through a value the field cannot hold.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/scene/detail.h"

namespace farm::scene_detail {
namespace {

// Converts JSON values into the memory that FieldInfo describes. applyComponentValues walks the
// keys of one component and hands each known one to applyField, which switches on the field's
// type: plain values are converted and written at once, records and arrays call back into
// applyField with a longer path, and references are only queued in the context to be resolved
// later. The small converters return an empty optional for a value that does not fit, and their
// callers then report through expected() or fail(). Errors collect in FieldContext, so one bad
// field does not stop its siblings from being read.
std::string quote(std::string_view s) {
  constexpr size_t kMax = 60;
  std::string out = "\"";
  out += s.size() > kMax ? std::string(s.substr(0, kMax)) + "..." : std::string(s);
  return out + "\"";
}

// Returns false so that a caller can report and leave in one statement. The via text goes last: an
// error inside a template names the template's file first and ends with the file that placed it.
bool fail(FieldContext& c, const std::string& fieldPath, const std::string& what) {
  c.errors.push_back(c.where + "." + fieldPath + ": " + what + c.via);
  return false;
}

bool expected(FieldContext& c, const std::string& fieldPath, const std::string& want, const Json& got) {
  return fail(c, fieldPath, "expected " + want + ", got " + describe(got));
}

std::optional<double> finiteNumber(const Json& v) {
  if (!v.is_number()) return std::nullopt;
  const double d = v.get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

// The limit is tested before the cast because converting a double outside float's range is
// undefined in C++: 1e39 is refused. Lost precision is accepted, so 0.1 becomes the nearest float.
std::optional<float> floatOf(const Json& v) {
  auto d = finiteNumber(v);
  if (!d || std::fabs(*d) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(*d);
}

std::optional<int> intOf(const Json& v) {
  // Unsigned values are taken first because nlohmann also answers true to is_number_integer() for
  // them, and one above the int64_t range would wrap when read as signed. 3000000000 is refused
  // here, while 3.0 is a float to the parser and ends at the nullopt below.
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(u);
  }
  if (v.is_number_integer()) {
    const int64_t i = v.get<int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(i);
  }
  return std::nullopt;
}

// N finite floats from an array of exactly N numbers.
template <size_t N>
std::optional<std::array<float, N>> floatsOf(const Json& v) {
  if (!v.is_array() || v.size() != N) return std::nullopt;
  std::array<float, N> out{};
  for (size_t i = 0; i < N; ++i) {
    auto f = floatOf(v[i]);
    if (!f) return std::nullopt;
    out[i] = *f;
  }
  return out;
}

// Gives -1 for anything that is not a hex digit, which colorOf tests before combining a pair; 'b'
// and 'B' both give 11.
int hexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

std::optional<Color> colorOf(const Json& v) {
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    // Only "#rrggbb" (7 characters) and "#rrggbbaa" (9) pass, so the loop below always finds two
    // digits for each step and never writes past ch[3].
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
    float ch[4] = {1, 1, 1, 1};
    // Each step reads the pair after position i into channel i / 2. "#ff8000" gives ff = 255 -> 1,
    // 80 = 128 -> about 0.502 and 00 -> 0; i = 6 then ends the loop and alpha keeps its initial 1.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
      const int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color{ch[0], ch[1], ch[2], ch[3]};
  }
  // The array's length picks the form: four numbers carry their own alpha, three get alpha 1.
  // Unlike hex pairs, array channels are not limited to 0..1.
  if (auto c = floatsOf<4>(v)) return Color{(*c)[0], (*c)[1], (*c)[2], (*c)[3]};
  if (auto c = floatsOf<3>(v)) return Color{(*c)[0], (*c)[1], (*c)[2], 1.0f};
  return std::nullopt;
}

// Takes a registered name or its number and writes through an int pointer, so the enum behind the
// field must be stored as an int. Names match exactly, including case.
bool applyEnum(const FieldInfo& f, int* out, const Json& v, const std::string& path, FieldContext& c) {
  std::string names;
  for (const auto& [n, value] : f.enumValues) names += (names.empty() ? "" : ", ") + n;
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    for (const auto& [n, value] : f.enumValues)
      if (n == s) {
        *out = value;
        return true;
      }
    if (names.empty()) return fail(c, path, "this field takes numbers only, got " + quote(s));
    return fail(c, path, "unknown value " + quote(s) + " (one of " + names + ")");
  }
  auto i = intOf(v);
  if (!i) return expected(c, path, names.empty() ? "an integer" : "an integer or one of " + names, v);
  // With no registered names there is nothing to compare with, so any number that fits an int is
  // accepted.
  if (!f.enumValues.empty()) {
    bool known = false;
    for (const auto& [n, value] : f.enumValues) known = known || value == *i;
    if (!known) return fail(c, path, "no value " + std::to_string(*i) + " (one of " + names + ")");
  }
  *out = *i;
  return true;
}

// A reference cannot be set yet because the object it names may come later in the file. This
// checks the shape of the value, leaves the field null and queues a RefRequest with all that is
// needed to finish the job or to report a failure. An explicit null queues nothing.
bool applyRef(const FieldInfo& f, void* address, const Json& v, const std::string& path, FieldContext& c) {
  const char* label = Registry::instance().intern(path);
  if (v.is_null()) {
    f.assignRef(address, nullptr, label);
    return true;
  }
  const char* want = f.type == FieldType::ObjectRef ? "{\"ref\": \"<object path>\"} or null"
                                                    : "{\"ref\": \"<object path>\", \"component\": \"<type>\"} or null";
  if (!v.is_object()) return expected(c, path, want, v);
  auto ref = v.find("ref");
  if (ref == v.end() || !ref->is_string()) return expected(c, path, want, v);
  RefRequest r;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it.key() == "ref") continue;
    if (it.key() != "component") return fail(c, path, "unknown key " + quote(it.key()) + " in a reference");
    if (f.type == FieldType::ObjectRef) return fail(c, path, "this field takes an object, not a component");
    if (!it->is_string()) return expected(c, path + ".component", "a component type name", *it);
    r.component = it->get<std::string>();
  }
  r.owner = c.owner;
  r.fieldPath = path;
  r.field = &f;
  // A raw address into the component, so the component must stay where it is in memory until the
  // request has been assigned.
  r.address = address;
  r.path = ref->get<std::string>();
  r.where = c.where + "." + path;
  r.via = c.via;
  r.from = c.from;
  // Clears what an earlier value or the constructor left, so the field reads as null until the
  // request is carried out.
  f.assignRef(address, nullptr, label);
  c.refs.push_back(std::move(r));
  return true;
}

// Assets are loaded right here, unlike references, so a missing one is reported together with the
// other field errors. A null value empties the field.
bool applyAsset(const FieldInfo& f, void* address, const Json& v, const std::string& path, FieldContext& c) {
  if (v.is_null()) return f.assignAsset(address, nullptr);
  if (!v.is_string()) return expected(c, path, "an asset path (" + f.assetKind + ") or null", v);
  const std::string& p = v.get_ref<const std::string&>();
  std::shared_ptr<Asset> a = c.resources.load(f.assetKind, p);
  if (!a) return fail(c, path, "missing " + f.assetKind + " " + quote(p));
  // The load succeeded but the field refused the result, so the message speaks of the kind and not
  // of a missing asset.
  if (!f.assignAsset(address, a)) return fail(c, path, quote(p) + " is not a " + f.assetKind);
  return true;
}

bool applyRecord(const std::vector<FieldInfo>& fields, void* address, const Json& v, const std::string& path, FieldContext& c) {
  if (!v.is_object()) return expected(c, path, "an object of fields", v);
  bool ok = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    const FieldInfo* sub = nullptr;
    for (const FieldInfo& f : fields)
      if (f.name == it.key()) sub = &f;
    const std::string subPath = path + "." + it.key();
    // An unknown key fails the record as a whole, yet the loop goes on so that the remaining keys
    // are still applied and checked.
    if (!sub) {
      ok = fail(c, subPath, "unknown field");
      continue;
    }
    // applyField stands left of && so that it runs even when an earlier field has failed; the
    // other way round the first error would hide the rest.
    ok = applyField(*sub, sub->address(address), *it, subPath, c) && ok;
  }
  return ok;
}

bool applyArray(const FieldInfo& f, void* address, const Json& v, const std::string& path, FieldContext& c) {
  if (!v.is_array()) return expected(c, path, "an array", v);
  // Resized once, before any element's address is taken: growing the storage later could move the
  // elements and leave queued reference requests pointing at old memory. The JSON length replaces
  // the old one, so a shorter list also shortens the field.
  f.arrayResize(address, v.size());
  bool ok = true;
  for (size_t i = 0; i < v.size(); ++i)
    ok = applyField(*f.element, f.arrayAt(address, i), v[i], path + "[" + std::to_string(i) + "]", c) && ok;
  return ok;
}

// A later value for a field (an override) drops the references an earlier one asked for.
void dropRefsUnder(FieldContext& c, const std::string& path) {
  // Requests match by owner and by path prefix, and the prefix must end at a path boundary.
  // Replacing "Cars" drops "Cars", "Cars[2]" and "Cars.target", but keeps "CarsParked", where the
  // next character is 'P'.
  std::erase_if(c.refs, [&](const RefRequest& r) {
    if (r.owner != c.owner || r.fieldPath.compare(0, path.size(), path) != 0) return false;
    return r.fieldPath.size() == path.size() || r.fieldPath[path.size()] == '.' || r.fieldPath[path.size()] == '[';
  });
}

}  // namespace

std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return v.get<bool>() ? "true" : "false";
    case Json::value_t::string: return "a string " + quote(v.get_ref<const std::string&>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "the number " + v.dump();
    case Json::value_t::array: return "an array of " + std::to_string(v.size());
    case Json::value_t::object: return "an object";
    default: return "a binary value";
  }
}

// The casts below trust f.type to be the real type of the object at `address`; nothing here can
// verify it. Each plain case converts first and writes only on success, so a refused value leaves
// the field as it was.
bool applyField(const FieldInfo& f, void* address, const Json& v, const std::string& path, FieldContext& c) {
  if (c.overriding) dropRefsUnder(c, path);
  switch (f.type) {
    case FieldType::Bool:
      if (!v.is_boolean()) return expected(c, path, "true or false", v);
      *static_cast<bool*>(address) = v.get<bool>();
      return true;
    case FieldType::Int: {
      auto i = intOf(v);
      if (!i) return expected(c, path, "an integer", v);
      *static_cast<int*>(address) = *i;
      return true;
    }
    case FieldType::Float: {
      auto x = floatOf(v);
      if (!x) return expected(c, path, "a number", v);
      *static_cast<float*>(address) = *x;
      return true;
    }
    case FieldType::Double: {
      auto x = finiteNumber(v);
      if (!x) return expected(c, path, "a number", v);
      *static_cast<double*>(address) = *x;
      return true;
    }
    case FieldType::String:
      if (!v.is_string()) return expected(c, path, "a string", v);
      *static_cast<std::string*>(address) = v.get<std::string>();
      return true;
    case FieldType::Vec2: {
      auto a = floatsOf<2>(v);
      if (!a) return expected(c, path, "2 numbers", v);
      *static_cast<Vec2*>(address) = Vec2((*a)[0], (*a)[1]);
      return true;
    }
    case FieldType::Vec3: {
      auto a = floatsOf<3>(v);
      if (!a) return expected(c, path, "3 numbers", v);
      *static_cast<Vec3*>(address) = Vec3((*a)[0], (*a)[1], (*a)[2]);
      return true;
    }
    case FieldType::Vec4: {
      auto a = floatsOf<4>(v);
      if (!a) return expected(c, path, "4 numbers", v);
      *static_cast<Vec4*>(address) = Vec4((*a)[0], (*a)[1], (*a)[2], (*a)[3]);
      return true;
    }
    case FieldType::Color: {
      auto col = colorOf(v);
      if (!col) return expected(c, path, "a colour ([r, g, b], [r, g, b, a] or \"#rrggbb\")", v);
      *static_cast<Color*>(address) = *col;
      return true;
    }
    case FieldType::Rect: {
      auto a = floatsOf<4>(v);
      if (!a) return expected(c, path, "[x, y, width, height]", v);
      *static_cast<Rect*>(address) = Rect{(*a)[0], (*a)[1], (*a)[2], (*a)[3]};
      return true;
    }
    case FieldType::Quat: {
      // Rotations are written as three Euler angles, not as four quaternion components, and
      // converted on reading.
      auto a = floatsOf<3>(v);
      if (!a) return expected(c, path, "Euler degrees [x, y, z]", v);
      *static_cast<Quat*>(address) = eulerDegrees(Vec3((*a)[0], (*a)[1], (*a)[2]));
      return true;
    }
    case FieldType::Enum: return applyEnum(f, static_cast<int*>(address), v, path, c);
    case FieldType::ObjectRef:
    case FieldType::ComponentRef: return applyRef(f, address, v, path, c);
    case FieldType::Asset: return applyAsset(f, address, v, path, c);
    case FieldType::Record: return applyRecord(f.recordFields, address, v, path, c);
    case FieldType::Array: return applyArray(f, address, v, path, c);
  }
  // Reached by a field type that has no case above, so such a field gives an error and is not
  // skipped silently.
  return fail(c, path, "field type not supported by scene files");
}

void applyComponentValues(const ClassInfo& cls, Component& instance, const Json& values, FieldContext& c,
                          std::optional<bool>& enabled) {
  for (auto it = values.begin(); it != values.end(); ++it) {
    const std::string& key = it.key();
    if (key == "type") continue;
    // "enabled" belongs to the component itself and not to its reflected fields. It is only noted
    // here; without the key `enabled` keeps its earlier value, so an override that does not
    // mention it changes nothing.
    if (key == "enabled") {
      if (it->is_boolean()) enabled = it->get<bool>();
      else expected(c, key, "true or false", *it);
      continue;
    }
    const FieldInfo* f = cls.field(key);
    if (!f) {
      fail(c, key, "unknown field");
      continue;
    }
    applyField(*f, f->address(&instance), *it, key, c);
  }
}

}  // namespace farm::scene_detail
