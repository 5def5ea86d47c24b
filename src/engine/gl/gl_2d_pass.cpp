/*
 * Draws a layer's 2D triangles over the target framebuffer, and clears that framebuffer to opaque
 * black. All batches are first packed into one vertex buffer, then each is drawn from its own
 * range. Depth testing is off, so later batches cover earlier ones.
 */
#include "engine/gl/gl_renderer_impl.h"

namespace farm::gl {

void GlRenderer::Impl::drawLayer(const Layer2D& layer) {
  if (!ready || layer.empty()) return;
  size_t total = 0;
  for (const Batch2D& b : layer.batches()) total += b.vertices.size();
  if (total == 0) return;
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  // Alpha takes GL_ONE so an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5 = 1, not 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program2D);
  glUniform2f(u(program2D, "uScreen"), static_cast<float>(width), static_cast<float>(height));
  const GLint mode = u(program2D, "uMode");
  glBindVertexArray(vao2D);
  glBindBuffer(GL_ARRAY_BUFFER, vbo2D);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * sizeof(Vertex2D)), nullptr, GL_STREAM_DRAW);
  size_t offset = 0;
  for (const Batch2D& b : layer.batches()) {
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset * sizeof(Vertex2D)),
                    static_cast<GLsizeiptr>(b.vertices.size() * sizeof(Vertex2D)), b.vertices.data());
    offset += b.vertices.size();
  }
  glActiveTexture(GL_TEXTURE0);
  glBindSampler(0, clampSampler);
  // Counts vertices, not bytes, in upload order; a skipped empty batch would add 0.
  offset = 0;
  for (const Batch2D& b : layer.batches()) {
    if (b.vertices.empty()) continue;
    if (b.fontAtlas) {
      glUniform1i(mode, 2);
      glBindTexture(GL_TEXTURE_2D, b.fontAtlas);
    } else {
      const GLuint tex = texture(b.texture);
      glUniform1i(mode, tex == white ? 0 : 1);
      glBindTexture(GL_TEXTURE_2D, tex);
    }
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(offset), static_cast<GLsizei>(b.vertices.size()));
    ++stats.drawCalls;
    offset += b.vertices.size();
  }
  // A bound sampler overrides the texture's own filtering and wrapping, so later draws must not
  // inherit it.
  glBindSampler(0, 0);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  checkGl("2d pass");
}

void GlRenderer::Impl::clearTarget() {
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width, height);
  // glClear obeys the scissor box and depth mask; either could leave old contents behind.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace farm::gl
