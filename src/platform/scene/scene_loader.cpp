#include "platform/scene/scene_loader.h"

#include "platform/scene/field_codec.h"
#include "platform/scene/scene_runtime.h"

#include <algorithm>
#include <stdexcept>

namespace hw::scene {

namespace {

struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const char* kObjectKeys[] = {"name", "tag", "active", "position", "rotation", "scale", "components",
                             "children", "from", "keepAcrossLoads", "$comment"};

bool isKnownObjectKey(const std::string& k) {
  return std::find(std::begin(kObjectKeys), std::end(kObjectKeys), k) != std::end(kObjectKeys);
}

std::string lineAndColumn(const std::string& text, size_t byte);

// "number overflow parsing '1e999'" -> where the literal stands and the key it belongs to.
std::string describeNumberOverflow(const std::string& text, const std::string& what) {
  size_t open = what.find('\'');
  size_t close = open == std::string::npos ? std::string::npos : what.find('\'', open + 1);
  if (close == std::string::npos) return "a number is out of range: " + what;
  std::string literal = what.substr(open + 1, close - open - 1);
  size_t at = text.find(literal);
  if (literal.empty() || at == std::string::npos) return "the number " + literal + " is out of range";
  std::string where = "at " + lineAndColumn(text, at + 1);
  // The key is the last quoted text before a ':' ahead of the literal.
  size_t colon = text.rfind(':', at);
  if (colon != std::string::npos) {
    size_t endQuote = text.rfind('"', colon);
    size_t startQuote = endQuote == std::string::npos || endQuote == 0 ? std::string::npos : text.rfind('"', endQuote - 1);
    if (startQuote != std::string::npos && text.find_first_not_of(" \t\r\n", endQuote + 1) == colon)
      where += ": field '" + text.substr(startQuote + 1, endQuote - startQuote - 1) + "'";
  }
  return where + ": the number " + literal + " is out of range";
}

std::string lineAndColumn(const std::string& text, size_t byte) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

}  // namespace

class SceneLoader::Context final : public LoadContext {
 public:
  Context(SceneLoader& loader, SceneObject* templateRoot) : loader_(loader), templateRoot_(templateRoot) {}

  SceneObject* resolveObject(std::string_view path) override {
    size_t slash = path.find('/');
    std::string_view root = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    auto descend = [&](SceneObject* r) -> SceneObject* { return rest.empty() ? r : r->findChild(rest); };
    if (templateRoot_ && templateRoot_->name() == root) return descend(templateRoot_);
    for (SceneObject* r : loader_.stagedRoots_)
      if (r->name() == root)
        if (SceneObject* o = descend(r)) return o;
    for (SceneObject* r : loader_.runtime_.roots())
      if (r->name() == root)
        if (SceneObject* o = descend(r)) return o;
    return nullptr;
  }

  SceneObject* resolveTemplate(std::string_view name) override { return loader_.findTemplate(name); }

 private:
  SceneLoader& loader_;
  SceneObject* templateRoot_;
};

SceneLoader::SceneLoader(SceneRuntime& runtime, std::string fileLabel) : runtime_(runtime), file_(std::move(fileLabel)) {}

SceneLoader::~SceneLoader() {
  if (committed_) return;
  for (SceneObject* r : stagedRoots_) runtime_.discardUnplaced(*r);
  for (SceneObject* t : templates_) runtime_.discardUnplaced(*t);
}

SceneObject* SceneLoader::findTemplate(std::string_view name, std::string* error) const {
  for (SceneObject* t : templates_)
    if (t->name() == name) return t;
  return runtime_.resourceTemplate(name, error);
}

void SceneLoader::fail(const std::string& message) const { throw LoadError(file_ + ": " + message); }

bool SceneLoader::parseDocument(const std::string& text) {
  try {
    doc_ = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    error_ = file_ + ": not valid JSON at " + lineAndColumn(text, e.byte) + ": " + e.what();
    return false;
  } catch (const nlohmann::json::out_of_range& e) {
    // A number too large for any type ("1e999"): the reader names the literal, not where it is.
    error_ = file_ + ": " + describeNumberOverflow(text, e.what());
    return false;
  } catch (const nlohmann::json::exception& e) {
    error_ = file_ + ": cannot be read as JSON: " + e.what();
    return false;
  }
  return true;
}

SceneObject& SceneLoader::buildTree(const nlohmann::json& j, SceneObject* parent, bool isTemplate,
                                    SceneObject* templateRoot, const std::string& where, int depth) {
  if (depth > kMaxTreeDepth)
    fail(where + ": objects nest deeper than " + std::to_string(kMaxTreeDepth) + " levels");
  if (!j.is_object()) fail(where + ": expects an object such as {\"name\": \"Door\"}");
  for (const auto& [k, v] : j.items())
    if (!isKnownObjectKey(k))
      fail(where + ": unknown key '" + k +
           "' (an object has name, tag, active, position, rotation, scale, components, children, from, keepAcrossLoads)");
  std::string name;
  if (j.contains("name")) {
    if (!j["name"].is_string() || j["name"].get<std::string>().empty()) fail(where + ": 'name' expects a non-empty text");
    name = j["name"].get<std::string>();
  }

  SceneObject* built = nullptr;
  if (j.contains("from")) {
    if (!j["from"].is_string()) fail(where + ": 'from' expects the name of a template");
    std::string from = j["from"].get<std::string>();
    std::string problem;
    SceneObject* source = findTemplate(from, &problem);
    if (!source) fail(where + ": 'from' names no template '" + from + "'" + (problem.empty() ? "" : ": " + problem));
    if (parent && (parent == source || parent->isDescendantOf(source)))
      fail(where + ": template '" + source->name() + "' contains a copy of itself (" + parent->path() + " -> " +
           source->name() + ")");
    CloneMap map;
    built = &runtime_.cloneTree(*source, parent, isTemplate ? Placement::Template : Placement::Staged, map);
    runtime_.copyFields(map);
    if (!name.empty()) built->setName(name);
  } else {
    if (name.empty()) fail(where + ": every object needs a 'name'");
    built = &runtime_.newObject(name, parent, isTemplate ? Placement::Template : Placement::Staged);
  }
  SceneObject& o = *built;
  std::string here = "object '" + (templateRoot || isTemplate ? "template " : std::string()) + o.path() + "'";
  if (!templateRoot && isTemplate) templateRoot = &o;
  if (!parent) (isTemplate ? templates_ : stagedRoots_).push_back(&o);

  try {
    if (j.contains("tag")) {
      if (!j["tag"].is_string()) fail(here + ": 'tag' expects a text");
      o.setTag(j["tag"].get<std::string>());
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean()) fail(here + ": 'active' expects true or false");
      o.activeSelf_ = j["active"].get<bool>();
    }
    if (j.contains("keepAcrossLoads")) {
      if (!j["keepAcrossLoads"].is_boolean()) fail(here + ": 'keepAcrossLoads' expects true or false");
      o.keepAcrossLoads_ = j["keepAcrossLoads"].get<bool>();
    }
  } catch (const FieldError& e) {
    fail(here + ": " + e.what());
  }
  for (const char* key : {"position", "rotation", "scale"}) {
    if (!j.contains(key)) continue;
    math::Vec3 v;
    try {
      v = readVec3(j[key]);
    } catch (const FieldError& e) {
      fail(here + ": '" + key + "' " + e.what());
    }
    if (key[0] == 'p') o.setLocalPosition(v);
    else if (key[0] == 'r') o.setLocalEulerAngles(v);
    else o.setLocalScale(v);
  }

  if (j.contains("components")) {
    const auto& comps = j["components"];
    if (!comps.is_array()) fail(here + ": 'components' expects a list");
    for (const auto& cj : comps) {
      if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
        fail(here + ": each component expects {\"type\": \"ClassName\", ...fields}");
      std::string type = cj["type"].get<std::string>();
      const ClassInfo* info = runtime_.classes().find(type);
      if (!info) fail(here + ": unknown component type '" + type + "'");
      Component* c = o.addComponent(*info);
      if (!c) fail(here + ": component type '" + type + "' cannot be made from a file");
      if (cj.contains("enabled")) {
        if (!cj["enabled"].is_boolean()) fail(here + ": component '" + type + "': 'enabled' expects true or false");
        c->enabled_ = cj["enabled"].get<bool>();
      }
      pending_.push_back({c, &cj, &o, templateRoot});
    }
  }
  if (j.contains("children")) {
    const auto& ch = j["children"];
    if (!ch.is_array()) fail(here + ": 'children' expects a list");
    for (size_t i = 0; i < ch.size(); ++i)
      buildTree(ch[i], &o, isTemplate, templateRoot, here + ": child " + std::to_string(i), depth + 1);
  }
  return o;
}

void SceneLoader::applyFields() {
  for (PendingFields& p : pending_) {
    if (p.applied) continue;
    p.applied = true;
    Context ctx(*this, p.templateRoot);
    const ClassInfo& info = p.component->classInfo();
    std::string where = "object '" + p.object->path() + "': component '" + info.name + "'";
    for (const auto& [key, value] : p.json->items()) {
      if (key == "type" || key == "enabled" || key == "$comment") continue;
      const FieldInfo* f = info.field(key);
      if (!f) {
        std::string known;
        for (const auto& fi : info.fields) known += (known.empty() ? "" : ", ") + fi.name;
        fail(where + ": unknown field '" + key + "'" + (known.empty() ? " (it has no fields)" : " (fields: " + known + ")"));
      }
      try {
        f->load(*p.component, value, ctx);
      } catch (const FieldError& e) {
        // A template's field may name a scene object that is built later: try it again then.
        if (p.templateRoot && !templatesDone_ && std::string_view(e.what()).starts_with("no object '")) {
          p.applied = false;
          break;
        }
        fail(where + ": field '" + key + "' " + e.what());
      }
    }
  }
}

bool SceneLoader::parseScene(const std::string& text) {
  if (!parseDocument(text)) return false;
  try {
    if (!doc_.is_object()) fail("expects an object with \"objects\" (and optionally \"templates\", \"camera\")");
    for (const auto& [k, v] : doc_.items())
      if (k != "objects" && k != "templates" && k != "camera" && k != "$comment")
        fail("unknown top-level key '" + k + "' (a scene has objects, templates, camera)");
    if (doc_.contains("templates")) {
      if (!doc_["templates"].is_array()) fail("'templates' expects a list of object trees");
      // Each template's fields are set before the next tree is built, so a copy made with
      // 'from' gets the template's values, not the class defaults.
      for (size_t i = 0; i < doc_["templates"].size(); ++i) {
        buildTree(doc_["templates"][i], nullptr, true, nullptr, "template " + std::to_string(i), 1);
        applyFields();
      }
    }
    templatesDone_ = true;
    if (!doc_.contains("objects") || !doc_["objects"].is_array()) fail("'objects' expects a list of object trees");
    for (size_t i = 0; i < doc_["objects"].size(); ++i)
      buildTree(doc_["objects"][i], nullptr, false, nullptr, "object " + std::to_string(i), 1);
    applyFields();
    if (doc_.contains("camera")) {
      if (!doc_["camera"].is_string()) fail("'camera' expects the path of an object");
      Context ctx(*this, nullptr);
      camera_ = ctx.resolveObject(doc_["camera"].get<std::string>());
      if (!camera_) fail("'camera' names no object '" + doc_["camera"].get<std::string>() + "'");
    }
  } catch (const LoadError& e) {
    error_ = e.what();
    return false;
  }
  return true;
}

SceneObject* SceneLoader::parseResource(const std::string& text) {
  if (!parseDocument(text)) return nullptr;
  try {
    SceneObject& root = buildTree(doc_, nullptr, true, nullptr, "template", 1);
    templatesDone_ = true;  // a resource names no scene objects: a missing one is an error
    applyFields();
    committed_ = true;  // the runtime keeps it
    return &root;
  } catch (const LoadError& e) {
    error_ = e.what();
    return nullptr;
  }
}

void SceneLoader::commit() {
  committed_ = true;
  for (SceneObject* r : stagedRoots_) runtime_.roots_.push_back(r);
  runtime_.setCamera(camera_);
  for (SceneObject* r : stagedRoots_)
    if (r->ref()) runtime_.place(*r);
}

}  // namespace hw::scene
