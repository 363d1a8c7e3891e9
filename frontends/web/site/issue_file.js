// Another issue: opened and checked in the module as the reader and the tools open a content
// image; refused with any error, and refused on its size alone, unread, when larger than a
// content image (in the words of the reader's own refusal of a longer file).
import { T } from './strings.js';
import { $, otherIssueOpened, page } from './state.js';
import { program, wakeProgram } from './program.js';

export async function openFile(file) {
  const mod = program.mod;
  const box = $('findings');
  box.textContent = '';
  const head = document.createElement('p');
  box.append(head);
  const max = mod._web_image_size();
  if (file.size > max) {
    head.textContent = T.tooLarge(file.name, file.size, max);
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (bytes.length > max) {  // the file grew since it was chosen
    head.textContent = T.tooLarge(file.name, bytes.length, max);
    return;
  }
  const ptr = mod._malloc(Math.max(1, bytes.length));
  try {
    mod.HEAPU8.set(bytes, ptr);
    const reply = mod.UTF8ToString(mod._web_check(ptr, bytes.length)).trimEnd().split('\n');
    if (reply[0] === 'refused') {
      head.textContent = T.refused(file.name, reply[1]);
      return;
    }
    const [errors] = reply[0].split(' ').map(Number);
    const findings = reply.slice(1, -1);
    const summary = reply[reply.length - 1];
    if (findings.length) {
      const list = document.createElement('ul');
      // A few of each rule per article, as `vgazine-tool check` lists them.
      for (const f of findings) {
        const li = document.createElement('li');
        li.textContent = f;
        li.className = f.startsWith('error') ? 'error' : 'warning';
        list.append(li);
      }
      box.append(list);
    }
    if (errors > 0) {
      head.textContent = T.notOpened(file.name, summary);
    } else {
      mod._web_open();
      otherIssueOpened();
      page.ended = false;
      $('ended').hidden = true;
      wakeProgram();
      head.textContent = T.opened(file.name, summary);
    }
  } finally {
    mod._free(ptr);
  }
}
