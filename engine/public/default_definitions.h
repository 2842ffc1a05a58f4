#ifndef CORVANE_ENGINE_PUBLIC_DEFAULT_DEFINITIONS_H_
#define CORVANE_ENGINE_PUBLIC_DEFAULT_DEFINITIONS_H_

#include <cstdint>
#include <memory>

#include "engine/service/definition_list.h"

namespace corvane {

// The scene-graph renderer kind that selects the direct renderer; every other kind
// selects the triple-buffered renderer.
constexpr int32_t kDirectRendererKind = 1;

// The services the engine consists of and how they depend on one another: the public
// event hub, provided under PublicEvents, IElementListener, IEngineListener and
// IPagePropertiesListener, and one definition per engine service. IPlatform is left to
// the root controller, which provides the host before it builds the registry.
std::unique_ptr<service::DefinitionList> MakeDefaultDefinitionList(int32_t renderer_kind);

// The engine's definitions: MakeDefaultDefinitionList with renderer kind 0.
std::unique_ptr<service::DefinitionList> MakeDefaultServiceDefinitions();

}  // namespace corvane

#endif  // CORVANE_ENGINE_PUBLIC_DEFAULT_DEFINITIONS_H_
