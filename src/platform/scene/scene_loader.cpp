/*
 * Turns scene and resource JSON into object trees that stay outside the running scene until
 * commit() places them. The text is parsed into doc_ and walked again for line numbers, then
 * buildTree makes the objects and queues their component fields, which applyFields loads
 * afterwards. Templates are built before scene objects, each after the file templates it copies.
 * Faults gather through note() and finish() turns them into one message. The line index, the
 * object map and the queue all hold pointers into doc_, so doc_ must stay unchanged once parsed.
 */
#include "platform/scene/scene_loader.h"

#include "platform/scene/field_codec.h"
#include "platform/scene/scene_runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

namespace hw::scene {

namespace {

// The list must match the keys buildTree reads: a key handled there but absent here would still be
// noted as unknown.
const char* kObjectKeys[] = {"name", "tag", "active", "position", "rotation", "scale", "components",
                             "children", "from", "keepAcrossLoads", "$comment"};

bool isKnownObjectKey(const std::string& k) {
  return std::find(std::begin(kObjectKeys), std::end(kObjectKeys), k) != std::end(kObjectKeys);
}

std::string lineAndColumn(const std::string& text, size_t byte);

// "number overflow parsing '1e999'" -> where the literal stands and the key it belongs to.
std::string describeNumberOverflow(const std::string& text, const std::string& what) {
  // The literal is taken from between the first pair of single quotes in the reader's message. If
  // the message has no such pair, it is passed on whole, without a position.
  size_t open = what.find('\'');
  size_t close = open == std::string::npos ? std::string::npos : what.find('\'', open + 1);
  if (close == std::string::npos) return "a number is out of range: " + what;
  std::string literal = what.substr(open + 1, close - open - 1);
  size_t at = text.find(literal);
  if (literal.empty() || at == std::string::npos) return "the number " + literal + " is out of range";
  // find() counts from 0 while lineAndColumn expects a byte counted from 1, hence the + 1.
  std::string where = "at " + lineAndColumn(text, at + 1);
  // The key is the last quoted text before a ':' ahead of the literal.
  size_t colon = text.rfind(':', at);
  // Works for a number inside a list as well: in "position": [0, 1e999] the nearest colon before
  // the literal is still the one after "position", so that field is named. Only blanks may stand
  // between the closing quote and the colon, otherwise the field is left out of the message.
  if (colon != std::string::npos) {
    size_t endQuote = text.rfind('"', colon);
    // With endQuote at 0, endQuote - 1 would wrap round to npos and rfind would search the whole
    // text, so that case is ruled out first.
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

// nlohmann::json keeps no positions: the text, valid JSON once parsed, is walked again beside
// the tree to note the line each value starts on. Iterative, as a file may nest deep.
void indexLines(const std::string& text, const nlohmann::json& doc, std::unordered_map<const nlohmann::json*, int>& lines) {
  size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // the reader skips a UTF-8 byte order mark
  int line = 1;
  auto skipSpace = [&] {
    for (; pos < text.size() && std::string_view(" \t\r\n").find(text[pos]) != std::string_view::npos; ++pos)
      if (text[pos] == '\n') ++line;
  };
  // Leaves pos just past the closing quote. A backslash skips the character after it, so an
  // escaped quote does not end the string. With no escapes the raw text between the quotes is the
  // value: start 10 and pos 14 give two characters from 11. With escapes the piece is parsed as
  // JSON, because the key must equal the decoded one in the tree for find() to succeed.
  auto readString = [&]() -> std::string {  // at the opening quote; a string holds no raw line break
    const size_t start = pos++;
    bool escaped = false;
    for (; pos < text.size() && text[pos] != '"'; ++pos)
      if (text[pos] == '\\') {
        escaped = true;
        ++pos;
      }
    ++pos;
    if (!escaped) return text.substr(start + 1, pos - start - 2);
    return nlohmann::json::parse(text.substr(start, pos - start)).get<std::string>();
  };
  // An open object or list: the node it fills (nullptr inside an earlier value of a repeated
  // key, which the tree no longer holds) and the index of its next entry.
  struct Open {
    const nlohmann::json* node;
    bool isObject;
    size_t index;
  };
  std::vector<Open> open;
  const nlohmann::json* next = &doc;  // the node of the value that starts at pos
  while (true) {
    skipSpace();
    if (pos >= text.size()) return;
    // The node's address is the key. When a key is repeated in the text, the later value
    // overwrites the line of the earlier one, which matches the value the tree keeps.
    if (next) lines[next] = line;
    if (text[pos] == '{' || text[pos] == '[') {
      // The container is pushed before its content is looked at, so an empty one needs no special
      // case: the loop below meets its closing bracket at once and pops it.
      open.push_back({next, text[pos] == '{', 0});
      ++pos;
    } else if (text[pos] == '"') {
      readString();
    } else {
      while (pos < text.size() && std::string_view(",]} \t\r\n").find(text[pos]) == std::string_view::npos) ++pos;
    }
    // Close what ends here, then step to the start of the next value.
    while (true) {
      skipSpace();
      if (open.empty() || pos >= text.size()) return;
      if (text[pos] == ']' || text[pos] == '}') {
        open.pop_back();
        ++pos;
        continue;
      }
      // The first entry follows the opening bracket directly and later ones follow a comma; both
      // arrive at the code below with pos at the start of the entry.
      if (text[pos] == ',') {
        ++pos;
        skipSpace();
      }
      Open& o = open.back();
      if (o.isObject) {
        const std::string key = readString();
        skipSpace();
        ++pos;  // the ':'
        // The type is checked again because a repeated key may have held an object first and a
        // number last. The text is then still walked to keep pos and the line count right, but
        // nothing is recorded for nodes that the tree lacks.
        const bool held = o.node && o.node->is_object();
        auto it = held ? o.node->find(key) : nlohmann::json::const_iterator();
        next = held && it != o.node->end() ? &*it : nullptr;
      } else {
        const bool held = o.node && o.node->is_array() && o.index < o.node->size();
        next = held ? &(*o.node)[o.index] : nullptr;
      }
      ++o.index;
      break;
    }
  }
}

}  // namespace

// Looks up the objects and templates that component fields name while applyFields loads them. It
// holds only a reference to the loader and is made afresh for each use.
class SceneLoader::Context final : public LoadContext {
 public:
  Context(SceneLoader& loader, SceneObject* templateRoot) : loader_(loader), templateRoot_(templateRoot) {}

  // Splits the path at its first slash: "House/Door/Lock" looks for a root "House" and then
  // "Door/Lock" below it. The root of the template being loaded comes first and its answer is
  // final, even when the child is missing. After it come the roots of this file, then those
  // already in the runtime. Several of these may share a name, so a root without the wanted child
  // does not end the search.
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

// Until commit() or a successful parseResource sets committed_, the built trees belong to this
// loader and are discarded with it. This covers each failed parse, so a caller has nothing to
// clean up. The runtime must outlive the loader.
SceneLoader::~SceneLoader() {
  if (committed_) return;
  for (SceneObject* r : stagedRoots_) runtime_.discardUnplaced(*r);
  for (SceneObject* t : templates_) runtime_.discardUnplaced(*t);
}

// Templates of the file hide resource templates of the same name. Only templates already built, or
// with their root made, are in templates_, which is why buildFileTemplate must build the copied
// ones first. `error` is left to the runtime's lookup and is not touched when the file has the
// template.
SceneObject* SceneLoader::findTemplate(std::string_view name, std::string* error) const {
  for (SceneObject* t : templates_)
    if (t->name() == name) return t;
  return runtime_.resourceTemplate(name, error);
}

// The line is found by address, so `at` must be a node of doc_ itself. A copy of the node would
// not be in lines_, and its fault would be reported without a line.
void SceneLoader::note(const nlohmann::json& at, const std::string& message) {
  auto it = lines_.find(&at);
  faults_.push_back({it == lines_.end() ? 0 : it->second, message});
}

bool SceneLoader::finish() {
  if (faults_.empty()) return true;
  // Faults are noted in the order of the work, fields after whole trees, and so are sorted back
  // into file order here. The stable sort keeps faults of one line in the order they were noted,
  // and those with no known line (0) come first.
  std::stable_sort(faults_.begin(), faults_.end(), [](const Fault& a, const Fault& b) { return a.line < b.line; });
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "text" + std::string here.
  auto addLocated = [&](const Fault& f) {
    error_ += file_;
    if (f.line > 0) error_.append(":").append(std::to_string(f.line));
    error_.append(": ").append(f.message);
  };
  error_.clear();
  if (faults_.size() == 1) {
    addLocated(faults_.front());
    return false;
  }
  error_.append(file_).append(": ").append(std::to_string(faults_.size())).append(" errors");
  // With 23 faults the first line says "23 errors", 20 are listed and the last line reads "... and
  // 3 more".
  const size_t listed = std::min(faults_.size(), kMaxListedErrors);
  for (size_t i = 0; i < listed; ++i) {
    error_ += '\n';
    addLocated(faults_[i]);
  }
  if (faults_.size() > listed) error_.append("\n... and ").append(std::to_string(faults_.size() - listed)).append(" more");
  return false;
}

// On failure error_ is written directly and faults_ stays empty, so callers must return at once:
// finish() would take the empty list for success. The handler for the base exception comes last,
// as it would otherwise catch the two more specific ones.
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
  // Runs on doc_ in its final place, since the recorded addresses include that of the root value
  // itself.
  indexLines(text, doc_, lines_);
  return true;
}

SceneObject* SceneLoader::buildTree(const nlohmann::json& j, SceneObject* parent, bool isTemplate,
                                    SceneObject* templateRoot, const std::string& where, int depth) {
  // Roots are built with depth 1, so level 100 is still built and level 101 is refused. This also
  // bounds the recursion.
  if (depth > kMaxTreeDepth) {
    note(j, where + ": objects nest deeper than " + std::to_string(kMaxTreeDepth) + " levels");
    return nullptr;
  }
  if (!j.is_object()) {
    note(j, where + ": expects an object such as {\"name\": \"Door\"}");
    return nullptr;
  }
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!isKnownObjectKey(it.key()))
      note(*it, where + ": unknown key '" + it.key() +
                    "' (an object has name, tag, active, position, rotation, scale, components, children, from, "
                    "keepAcrossLoads)");
  std::string name;
  if (j.contains("name")) {
    const nlohmann::json& n = j["name"];
    if (!n.is_string() || n.get<std::string>().empty()) {
      note(n, where + ": 'name' expects a non-empty text");
      return nullptr;
    }
    name = n.get<std::string>();
  }

  SceneObject* built = nullptr;
  if (j.contains("from")) {
    const nlohmann::json& fromJson = j["from"];
    if (!fromJson.is_string()) {
      note(fromJson, where + ": 'from' expects the name of a template");
      return nullptr;
    }
    std::string from = fromJson.get<std::string>();
    std::string problem;
    SceneObject* source = findTemplate(from, &problem);
    if (!source) {
      // A template in a noted cycle cannot be found by the copies that close it, so a second fault
      // for the same cause is held back.
      if (std::find(cyclicTemplates_.begin(), cyclicTemplates_.end(), from) == cyclicTemplates_.end())
        note(fromJson, where + ": 'from' names no template '" + from + "'" + (problem.empty() ? "" : ": " + problem));
      return nullptr;
    }
    // A template's root is in templates_ before its children are read, so a child can find the
    // very tree it is part of. Copying it would put the tree inside itself.
    if (parent && (parent == source || parent->isDescendantOf(source))) {
      note(fromJson, where + ": template '" + source->name() + "' contains a copy of itself (" + parent->path() + " -> " +
                         source->name() + ")");
      return nullptr;
    }
    CloneMap map;
    // The copy is made first and its fields are copied in a second step, through the map that
    // cloneTree filled. Only then do the keys of this JSON object apply, so what the file states
    // here overrides what came from the template.
    built = &runtime_.cloneTree(*source, parent, isTemplate ? Placement::Template : Placement::Staged, map);
    runtime_.copyFields(map);
    if (!name.empty()) built->setName(name);
  } else {
    if (name.empty()) {
      note(j, where + ": every object needs a 'name'");
      return nullptr;
    }
    built = &runtime_.newObject(name, parent, isTemplate ? Placement::Template : Placement::Staged);
  }
  // From here on the object exists (and is discarded with the rest when the file is bad), so
  // each fault below is noted and the reading goes on.
  SceneObject& o = *built;
  objectJson_[&o] = &j;
  std::string here = "object '" + (templateRoot || isTemplate ? "template " : std::string()) + o.path() + "'";
  // Set after `here` is made, which is why that line tests isTemplate too. Children receive this
  // root, and their fields resolve names within it first.
  if (!templateRoot && isTemplate) templateRoot = &o;
  // Only roots are listed. Listing them before the children are read lets findTemplate see the
  // template under construction, and lets the destructor discard the tree if the load fails.
  if (!parent) (isTemplate ? templates_ : stagedRoots_).push_back(&o);

  if (j.contains("tag")) {
    const nlohmann::json& tag = j["tag"];
    try {
      if (tag.is_string()) o.setTag(tag.get<std::string>());
      else note(tag, here + ": 'tag' expects a text");
    } catch (const FieldError& e) {
      note(tag, here + ": " + e.what());
    }
  }
  for (const char* key : {"active", "keepAcrossLoads"}) {
    if (!j.contains(key)) continue;
    const nlohmann::json& flag = j[key];
    if (!flag.is_boolean()) {
      note(flag, here + ": '" + key + "' expects true or false");
      continue;
    }
    (key[0] == 'a' ? o.activeSelf_ : o.keepAcrossLoads_) = flag.get<bool>();
  }
  for (const char* key : {"position", "rotation", "scale"}) {
    if (!j.contains(key)) continue;
    math::Vec3 v;
    try {
      v = readVec3(j[key]);
    } catch (const FieldError& e) {
      note(j[key], here + ": '" + key + "' " + e.what());
      continue;
    }
    if (key[0] == 'p') o.setLocalPosition(v);
    else if (key[0] == 'r') o.setLocalEulerAngles(v);
    else o.setLocalScale(v);
  }

  if (j.contains("components")) {
    const auto& comps = j["components"];
    if (!comps.is_array()) note(comps, here + ": 'components' expects a list");
    for (size_t i = 0; comps.is_array() && i < comps.size(); ++i) {
      const nlohmann::json& cj = comps[i];
      if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
        note(cj, here + ": each component expects {\"type\": \"ClassName\", ...fields}");
        continue;
      }
      std::string type = cj["type"].get<std::string>();
      const ClassInfo* info = runtime_.classes().find(type);
      if (!info) {
        note(cj["type"], here + ": unknown component type '" + type + "'");
        continue;
      }
      Component* c = o.addComponent(*info);
      if (!c) {
        note(cj["type"], here + ": component type '" + type + "' cannot be made from a file");
        continue;
      }
      if (cj.contains("enabled")) {
        if (cj["enabled"].is_boolean()) c->enabled_ = cj["enabled"].get<bool>();
        else note(cj["enabled"], here + ": component '" + type + "': 'enabled' expects true or false");
      }
      // Fields wait until the trees are built, because a field may name an object that stands
      // later in the file.
      pending_.push_back({c, &cj, &o, templateRoot});
    }
  }
  if (j.contains("children")) {
    const auto& ch = j["children"];
    if (!ch.is_array()) note(ch, here + ": 'children' expects a list");
    // A child that cannot be made returns nullptr after its fault is noted, and its siblings are
    // still read.
    for (size_t i = 0; ch.is_array() && i < ch.size(); ++i)
      buildTree(ch[i], &o, isTemplate, templateRoot, here + ": child " + std::to_string(i), depth + 1);
  }
  return &o;
}

// May be called repeatedly: entries already applied are skipped. It runs after each file template
// and once more after the scene's objects, when template fields that had to wait are loaded again.
void SceneLoader::applyFields() {
  for (PendingFields& p : pending_) {
    if (p.applied) continue;
    // Set before loading, and taken back below only if the component has to wait. Its collected
    // faults are then dropped, since the next pass finds them again.
    p.applied = true;
    Context ctx(*this, p.templateRoot);
    const ClassInfo& info = p.component->classInfo();
    std::string where = "object '" + p.object->path() + "': component '" + info.name + "'";
    // Noted only once the component is done: one that waits for a later object reads all of
    // its fields again then, and must not report the same fault twice.
    std::vector<std::pair<const nlohmann::json*, std::string>> found;
    for (auto it = p.json->begin(); it != p.json->end(); ++it) {
      const std::string& key = it.key();
      if (key == "type" || key == "enabled" || key == "$comment") continue;
      const FieldInfo* f = info.field(key);
      if (!f) {
        std::string known;
        for (const auto& fi : info.fields) known += (known.empty() ? "" : ", ") + fi.name;
        found.push_back({&*it, where + ": unknown field '" + key + "'" +
                                   (known.empty() ? " (it has no fields)" : " (fields: " + known + ")")});
        continue;
      }
      try {
        f->load(*p.component, *it, ctx);
      } catch (const FieldError& e) {
        // A template's field may name a scene object that is built later: try it again then.
        if (p.templateRoot && !templatesDone_ && std::string_view(e.what()).starts_with("no object '")) {
          p.applied = false;
          break;
        }
        found.push_back({&*it, where + ": field '" + key + "' " + e.what()});
      }
    }
    if (p.applied)
      for (const auto& [at, message] : found) note(*at, message);
  }
}

namespace {

// The names a tree copies with 'from', outermost first; deeper than the loader builds is left
// to buildTree, which refuses it.
void collectFroms(const nlohmann::json& tree, std::vector<std::string>& out, int depth) {
  if (!tree.is_object() || depth > SceneLoader::kMaxTreeDepth) return;
  if (auto from = tree.find("from"); from != tree.end() && from->is_string()) out.push_back(from->get<std::string>());
  if (auto children = tree.find("children"); children != tree.end() && children->is_array())
    for (const nlohmann::json& child : *children) collectFroms(child, out, depth + 1);
}

// An unnamed template goes by the name in its 'from'. With neither key as text the result is
// empty.
std::string templateName(const nlohmann::json& tree) {
  for (const char* key : {"name", "from"})
    if (auto it = tree.is_object() ? tree.find(key) : tree.end(); tree.is_object() && it != tree.end() && it->is_string())
      return it->get<std::string>();
  return {};
}

}  // namespace

// Works depth first. `chain` holds the names of the templates now being built, outermost first,
// and each call removes its own name again. If A copies B and B copies A, building A starts B with
// the chain A, B; B then finds A still Building and notes "A -> B -> A". Both names become cyclic,
// and each tree is still built as far as it can be, so its other faults are found.
void SceneLoader::buildFileTemplate(size_t index, std::vector<std::string>& chain) {
  const nlohmann::json& templates = doc_["templates"];
  const nlohmann::json& tree = templates[index];
  const std::string name = templateName(tree);
  templateStates_[index] = TemplateState::Building;
  chain.push_back(name);
  std::vector<std::string> froms;
  collectFroms(tree, froms, 1);
  for (const std::string& from : froms) {
    if (from == name) continue;  // a copy of itself inside itself: buildTree names the path
    const auto found = templateIndex_.find(from);
    if (found == templateIndex_.end()) continue;  // a resource template, or none
    const size_t k = found->second;
    if (templateStates_[k] == TemplateState::Waiting) {
      // Bounded like a tree's depth, so a long chain of copies cannot exhaust the stack.
      if (chain.size() >= static_cast<size_t>(kMaxTreeDepth)) {
        note(tree, "templates copy each other more than " + std::to_string(kMaxTreeDepth) + " deep (from '" +
                       chain.front() + "')");
        break;
      }
      buildFileTemplate(k, chain);
    } else if (templateStates_[k] == TemplateState::Building &&
               std::find(cyclicTemplates_.begin(), cyclicTemplates_.end(), from) == cyclicTemplates_.end()) {
      std::string cycle;
      for (auto at = std::find(chain.begin(), chain.end(), from); at != chain.end(); ++at) cycle += *at + " -> ";
      note(tree, "template '" + from + "' contains a copy of itself (" + cycle + from + ")");
      for (auto at = std::find(chain.begin(), chain.end(), from); at != chain.end(); ++at)
        cyclicTemplates_.push_back(*at);
    }
  }
  chain.pop_back();
  // Each template's fields are set before a later tree is built, so a copy made with 'from'
  // gets the template's values, not the class defaults.
  buildTree(tree, nullptr, true, nullptr, "template " + std::to_string(index), 1);
  applyFields();
  templateStates_[index] = TemplateState::Built;
}

void SceneLoader::checkWorldExtent() {
  std::vector<SceneObject*> stack(stagedRoots_.begin(), stagedRoots_.end());
  stack.insert(stack.end(), templates_.begin(), templates_.end());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    const math::Mat4 world = o->worldMatrix();
    // In the world matrix the fourth column holds the position, and the lengths of the first three
    // give the scale along each axis. Taking them from the world matrix includes the parents'
    // part: a scale of 2000 within a scale of 2000 gives 4000000, which is over the limit though
    // neither value is.
    const math::Vec3 at(world[3]);
    const math::Vec3 size(glm::length(math::Vec3(world[0])), glm::length(math::Vec3(world[1])),
                          glm::length(math::Vec3(world[2])));
    auto within = [](const math::Vec3& v) {
      // The finite test is needed for the message to cover infinite and NaN values alike, and each
      // axis is held to the limit by itself.
      return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::fabs(v.x) <= kWorldExtent &&
             std::fabs(v.y) <= kWorldExtent && std::fabs(v.z) <= kWorldExtent;
    };
    const auto json = objectJson_.find(o);
    const nlohmann::json* j = json == objectJson_.end() ? nullptr : json->second;
    // Picks the value whose line the fault shows: the key if the object has it, otherwise the
    // whole object. Children that came with a copied template have no JSON of their own here, so
    // their faults point at the document.
    auto valueOf = [&](const char* key) -> const nlohmann::json& {
      return j && j->is_object() && j->contains(key) ? (*j)[key] : (j ? *j : doc_);
    };
    const std::string here = "object '" + std::string(o->isTemplate() ? "template " : "") + o->path() + "'";
    char extent[16];
    std::snprintf(extent, sizeof extent, "%g", static_cast<double>(kWorldExtent));
    if (!within(at)) {
      // Reported once, at the object where the tree first leaves the world; its subtree goes with it.
      note(valueOf("position"), here + ": 'position' puts it outside the world (each axis within ±" + extent + " m)");
      continue;
    }
    if (!within(size)) {
      note(valueOf("scale"), here + ": 'scale' makes it larger than the world (each axis within ±" + extent + ")");
      continue;
    }
    for (SceneObject* child : o->children()) stack.push_back(child);
  }
}

bool SceneLoader::parseScene(const std::string& text) {
  if (!parseDocument(text)) return false;
  if (!doc_.is_object()) {
    note(doc_, "expects an object with \"objects\" (and optionally \"templates\", \"camera\")");
    return finish();
  }
  for (auto it = doc_.begin(); it != doc_.end(); ++it)
    if (it.key() != "objects" && it.key() != "templates" && it.key() != "camera" && it.key() != "$comment")
      note(*it, "unknown top-level key '" + it.key() + "' (a scene has objects, templates, camera)");
  if (doc_.contains("templates")) {
    const nlohmann::json& templates = doc_["templates"];
    if (!templates.is_array()) note(templates, "'templates' expects a list of object trees");
    if (templates.is_array()) {
      templateStates_.assign(templates.size(), TemplateState::Waiting);
      // Filled before anything is built, so a copy of a template further down the list is found.
      // emplace keeps the first index when a name occurs twice.
      for (size_t i = 0; i < templates.size(); ++i) templateIndex_.emplace(templateName(templates[i]), i);
    }
    // In the file's order, except that a template another one copies is built first.
    for (size_t i = 0; templates.is_array() && i < templates.size(); ++i) {
      if (templateStates_[i] != TemplateState::Waiting) continue;
      std::vector<std::string> chain;
      buildFileTemplate(i, chain);
    }
  }
  // From here a template field that names a missing object is a fault instead of being put off, so
  // the last applyFields() leaves nothing waiting.
  templatesDone_ = true;
  if (!doc_.contains("objects") || !doc_["objects"].is_array()) {
    note(doc_.contains("objects") ? doc_["objects"] : doc_, "'objects' expects a list of object trees");
  } else {
    const nlohmann::json& objects = doc_["objects"];
    for (size_t i = 0; i < objects.size(); ++i)
      buildTree(objects[i], nullptr, false, nullptr, "object " + std::to_string(i), 1);
  }
  applyFields();
  checkWorldExtent();
  if (doc_.contains("camera")) {
    const nlohmann::json& camera = doc_["camera"];
    if (!camera.is_string()) {
      note(camera, "'camera' expects the path of an object");
    } else {
      // Looked up only after the objects are built. With no template root, the path is searched
      // among this file's roots and then the runtime's. Without a 'camera' key camera_ stays null,
      // and commit() passes that on.
      Context ctx(*this, nullptr);
      camera_ = ctx.resolveObject(camera.get<std::string>());
      if (!camera_) note(camera, "'camera' names no object '" + camera.get<std::string>() + "'");
    }
  }
  return finish();
}

SceneObject* SceneLoader::parseResource(const std::string& text) {
  if (!parseDocument(text)) return nullptr;
  // The tree is built as a template and so listed in templates_; on a fault the destructor
  // discards it. A null root has always left a fault behind, so finish() fails as well.
  SceneObject* root = buildTree(doc_, nullptr, true, nullptr, "template", 1);
  templatesDone_ = true;  // a resource names no scene objects: a missing one is an error
  applyFields();
  checkWorldExtent();
  if (!finish()) return nullptr;
  committed_ = true;  // the runtime keeps it
  return root;
}

// Call only after parseScene returned true, as nothing is checked here. All roots are listed and
// the camera is set before the first place() call, so each of those calls runs with the complete
// set of roots.
void SceneLoader::commit() {
  committed_ = true;
  for (SceneObject* r : stagedRoots_) runtime_.roots_.push_back(r);
  runtime_.setCamera(camera_);
  for (SceneObject* r : stagedRoots_)
    if (r->ref()) runtime_.place(*r);
}

}  // namespace hw::scene
