// The page's tools: integer scale, the text view, fullscreen, a screenshot, the keys ("?"), and
// another issue's image, chosen or dropped on the page.
import { $, reader } from './state.js';
import { source, toggleInteger } from './screen.js';
import { toggleText } from './text_view.js';
import { openFile } from './issue_file.js';
import { program } from './program.js';

function toggle(button, on) {
  button.setAttribute('aria-pressed', on ? 'true' : 'false');
  reader.focus();
}
$('integer-toggle').addEventListener('click', (e) => toggle(e.currentTarget, toggleInteger()));
$('text-toggle').addEventListener('click', (e) => toggle(e.currentTarget, toggleText()));
// Fullscreen takes the reader with its buttons.
$('fullscreen').addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else if (reader.requestFullscreen) reader.requestFullscreen({ navigationUI: 'hide' }).catch(() => {});
  reader.focus();
});
document.addEventListener('fullscreenchange', () => {
  $('fullscreen').setAttribute('aria-pressed', document.fullscreenElement ? 'true' : 'false');
  reader.focus();
});
let shots = 0;
$('screenshot').addEventListener('click', () => {
  source.toBlob((blob) => {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = `vgazine-${String(++shots).padStart(4, '0')}.png`;
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }, 'image/png');
  reader.focus();
});
export function showHelp() {
  const d = $('help');
  if (!d.open) d.showModal();
}
$('help-button').addEventListener('click', showHelp);
$('help').addEventListener('close', () => reader.focus());
$('open').addEventListener('click', () => $('file').click());
$('file').addEventListener('change', (e) => {
  if (e.target.files[0]) openFile(e.target.files[0]);
  e.target.value = '';
  reader.focus();
});
addEventListener('dragover', (e) => e.preventDefault());
addEventListener('drop', (e) => {
  e.preventDefault();
  const f = e.dataTransfer && e.dataTransfer.files[0];
  if (f && program.mod) openFile(f);
});
