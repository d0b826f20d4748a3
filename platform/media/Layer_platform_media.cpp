// Placeholder so the layer's library has a source until its first class lands.
namespace { [[maybe_unused]] int layer_platform_media; }
