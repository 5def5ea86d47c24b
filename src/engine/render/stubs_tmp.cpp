// First-commit stubs: real bodies follow.
#include "engine/render/gui.h"
#include "engine/render/render.h"

namespace farm {
Vec3 Mesh::boundsMin() const { return {}; }
Vec3 Mesh::boundsMax() const { return {}; }
std::vector<Vec3> Mesh::uniquePositions() const { return {}; }
// Each call makes a new default-constructed mesh, whatever the shape or shading, so callers that
// want one shared mesh must keep the pointer.
std::shared_ptr<Mesh> makePrimitive(PrimitiveShape, Shading) { return std::make_shared<Mesh>(); }
std::optional<PrimitiveShape> primitiveByName(std::string_view) { return std::nullopt; }
const char* primitiveName(PrimitiveShape) { return ""; }
void flattenNormals(Mesh&) {}
void smoothNormals(Mesh&) {}
std::shared_ptr<Asset> loadMeshResource(std::string_view) { return nullptr; }
// Copies the whole material through its copy constructor, so the clone is a separate object with
// its own owner count.
std::shared_ptr<Material> Material::clone() const { return std::make_shared<Material>(*this); }
std::optional<Color> paletteColor(std::string_view) { return std::nullopt; }
// The static list outlives the call, which the returned reference depends on.
const std::vector<std::string_view>& paletteNames() { static std::vector<std::string_view> v; return v; }
std::optional<Color> parseHexColor(std::string_view) { return std::nullopt; }
std::shared_ptr<Asset> loadMaterialResource(Resources&, std::string_view) { return nullptr; }
Camera::Camera() : order_(0) {}
float Camera::aspect(const Screen&) const { return 1; }
Mat4 Camera::viewMatrix() const { return Mat4(1); }
Mat4 Camera::projectionMatrix(const Screen&) const { return Mat4(1); }
Camera* Camera::main(World&) { return nullptr; }
void Camera::onLiveChanged(bool) {}
void Light::onLiveChanged(bool) {}
void MeshRenderer::setMaterial(std::shared_ptr<Material>) {}
void MeshRenderer::onLiveChanged(bool) {}
void Environment::onLiveChanged(bool) {}
// Adds the service on the first call for a world and finds it on later ones; the second get()
// fetches it after either path.
RenderWorld& RenderWorld::of(World& w) { if (!w.get<RenderWorld>()) w.add(std::make_unique<RenderWorld>()); return *w.get<RenderWorld>(); }
std::vector<Camera*> RenderWorld::camerasInDrawOrder() const { return {}; }
// One default-valued object is shared by all worlds and stays valid after the return.
const EnvironmentSettings& RenderWorld::environmentSettings() const { static EnvironmentSettings s; return s; }
void registerRenderTypes(Registry&) {}
void registerRenderResources(Resources&) {}
std::vector<Vec2> GuiDraw::corners() const { return {}; }
Gui& Gui::of(World& w) { if (!w.get<Gui>()) w.add(std::make_unique<Gui>()); return *w.get<Gui>(); }
void Gui::rotateAroundPivot(float, Vec2) {}
void Gui::drawTexture(Rect, std::shared_ptr<const ui::Texture>) {}
// Returns a copy, so a caller's list does not change when draws_ does.
std::vector<GuiDraw> Gui::drawList() const { return draws_; }
// Both conversions return the point unchanged, so going there and back gives the same point.
Vec2 Gui::screenToGui(Vec2 p, const Screen&) { return p; }
Vec2 Gui::guiToScreen(Vec2 p, const Screen&) { return p; }
void Gui::guiBegin(World&) {}
}  // namespace farm
