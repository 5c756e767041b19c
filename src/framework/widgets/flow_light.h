#pragma once
// A bright band that sweeps across an image again and again. The band's material takes the
// shader parameters below; the band itself is a soft light strip over the image, clipped to
// it, placed at "_XOffset" (0 the left edge, 1 the right).
#include <map>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"

namespace jollop::framework {

class FlowLight : public engine::Component {
 public:
  static constexpr const char* kShader = "Custom/UI/FlowLight";

  engine::Color lightColor = engine::Color::White();
  float startDelay = 0;
  float startOffset = 0;
  float endOffset = 0;
  float duration = 1;
  float interval = 0;
  float power = 0.35f;
  float skew = 0.5f;
  float widthRate = 8;
  float lengthlitandlar = 0;

  // The material made at start: its shader and parameters.
  struct Material {
    std::string shader;
    std::map<std::string, float> floats;
    engine::Color flowlightColor = engine::Color::White();
  };
  const Material& material() const { return material_; }
  int sweeps() const { return sweeps_; }

 protected:
  void OnStart() override;

 private:
  engine::Routine Loop();
  void Place(float offset);
  Material material_;
  engine::Node* band_ = nullptr;
  int sweeps_ = 0;
};

}  // namespace jollop::framework
