// The page's words: Russian, or English when the browser asks for it before Russian. The page
// itself is written in Russian; translate() puts it in English where asked.
const strings = {
  ru: {
    loading: (p) => `Загрузка… ${p} %`,
    failed: (f) => `Не удалось загрузить ${f}. Проверьте связь и повторите.`,
    failedModule: (m) => `Читалка не запустилась: ${m}`,
    endedKeys: 'Читалка завершена; нажмите любую клавишу, чтобы начать снова',
    endedTouch: 'Читалка завершена; коснитесь экрана, чтобы начать снова',
    endedName: 'Читалка завершена',
    menuName: (t) => `Меню, выбрана «${t}»`,
    articleName: (t, l, n) => `«${t}», строка ${l} из ${n}`,
    openedNews: (t) => `Открыта статья «${t}»`,
    selectedNews: (t) => `Выбрана «${t}»`,
    articleN: (n) => `статья ${n}`,
    textTitle: (n, t, open) => `Статья ${n}: «${t}»${open ? '' : ' (выбрана в меню)'}`,
    opened: (f, s) => `${f}: открыт (${s}).`,
    notOpened: (f, s) => `${f}: не открыт: проверка содержимого нашла ошибки (${s}); читалка продолжает свой выпуск.`,
    refused: (f, why) => `${f}: не открыт: это не образ выпуска (${why}); читалка продолжает свой выпуск.`,
    tooLarge: (f, n, max) => `${f}: не открыт: больше ${max} байт (${n}), образ выпуска — ${max} байт; читалка продолжает свой выпуск.`,
  },
  en: {
    title: 'vgazine · «Тринадцатый режим», issue 1',
    tagline: '«Тринадцатый режим» · issue 1 · an electronic magazine for a 320 × 200 VGA screen',
    readerName: "The magazine's screen. Up and Down choose an article or scroll its text, Space opens it, Esc goes back.",
    loading0: 'Loading…',
    retry: 'Retry',
    keysName: "The reader's keys",
    up: '↑ Up', down: '↓ Down', openKey: 'Open', back: 'Back', fullscreen: 'Fullscreen',
    article: 'Article', toolsName: 'Page tools', text: 'Text', integer: 'Integer scale',
    screenshot: 'Screenshot', openIssue: 'Open issue…', helpName: 'Keys',
    helpTitle: 'Keys',
    helpArrows: 'choose an article in the menu and scroll its text (so do the mouse wheel over the picture and a vertical flick of a finger)',
    spaceKey: 'Space',
    helpSpace: 'opens the selected article',
    helpEsc: "closes the article; in the menu it ends the reader. In fullscreen Esc also leaves fullscreen. The browser's Back closes the article too.",
    helpHelp: 'shows these keys',
    helpDrop: 'Drop another issue\'s content image on the page (or use “Open issue…”): the page checks it first.',
    close: 'Close', contents: 'Contents',
    footerKeys: '<kbd>↑</kbd> <kbd>↓</kbd> choose an article and scroll its text · <kbd>Space</kbd> opens it · <kbd>Esc</kbd> goes back; in the menu it ends the reader · <kbd>?</kbd> shows the keys.',
    footerDos: 'The same magazine for a PC under DOS: <a href="VGAZINE.EXE" download>VGAZINE.EXE</a> (468 KB, with its <a href="FILE_ID.DIZ" download>FILE_ID.DIZ</a>), for DOSBox, FreeDOS or a 386 with VGA and 470 KB of free memory.',
    footerOffline: 'Everything runs in this page: once loaded, it opens without a network too, and it can be installed as an app.',
    loading: (p) => `Loading… ${p} %`,
    failed: (f) => `Could not load ${f}. Check the connection and retry.`,
    failedModule: (m) => `The reader did not start: ${m}`,
    endedKeys: 'The reader has ended; press any key to start again',
    endedTouch: 'The reader has ended; tap to start again',
    endedName: 'The reader has ended',
    menuName: (t) => `Menu, «${t}» selected`,
    articleName: (t, l, n) => `«${t}», line ${l} of ${n}`,
    openedNews: (t) => `Opened «${t}»`,
    selectedNews: (t) => `«${t}» selected`,
    articleN: (n) => `article ${n}`,
    textTitle: (n, t, open) => `Article ${n}: «${t}»${open ? '' : ' (selected in the menu)'}`,
    opened: (f, s) => `${f}: opened (${s}).`,
    notOpened: (f, s) => `${f}: not opened: the content checker finds ${s}; the reader goes on with the issue it has.`,
    refused: (f, why) => `${f}: not opened: ${why}; the reader goes on with the issue it has.`,
    tooLarge: (f, n, max) => `${f}: not opened: more than ${max} bytes (${n}), a content image is ${max} bytes; the reader goes on with the issue it has.`,
  },
};

const lang = (() => {
  for (const l of navigator.languages || [navigator.language || '']) {
    const p = l.toLowerCase();
    if (p.startsWith('ru')) return 'ru';
    if (p.startsWith('en')) return 'en';
  }
  return 'ru';
})();

export const T = strings[lang];

// The page's own texts in the browser's language.
export function translate() {
  if (lang === 'ru') return;
  document.documentElement.lang = lang;
  document.title = T.title;
  for (const el of document.querySelectorAll('[data-t]')) {
    const s = T[el.dataset.t];
    if (s === undefined) continue;
    if (s.includes('<')) el.innerHTML = s; else el.textContent = s;  // our own strings
  }
  for (const el of document.querySelectorAll('[data-t-aria]')) el.setAttribute('aria-label', T[el.dataset.tAria]);
}
