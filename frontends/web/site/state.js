// What the page's parts share: the page's state (window.vgazine, which tests and benchmarks
// read), its statistics, its elements and the titles of the articles.
import { T } from './strings.js';

export const $ = (id) => document.getElementById(id);
export const canvas = $('screen');
export const stage = $('stage');
export const reader = $('reader');

// With ?stats in the address the page keeps what tests and benchmarks read.
// Each run of the reader starts them afresh (firstFrameMs is the page's).
const stats = new URLSearchParams(location.search).has('stats')
  ? { originMs: null, lost: 0, retraces: [], keys: [], frames: [], firstFrameMs: null, runs: 0 } : null;
// `source` is the frame at its own size (screen.js).
export const page = { stats, ended: false, article: 0, open: false, line: 1, lines: 1, ready: false, failed: null, source: null };
window.vgazine = page;

// The titles of the embedded issue's articles, from the table of contents.
const titles = [...document.querySelectorAll('#toc li a')].map((a) => a.textContent.trim());
let ownIssue = true;  // another issue's titles are not known: its articles go by number
export const titleOf = (n) => (ownIssue && titles[n - 1]) || T.articleN(n);
export function otherIssueOpened() { ownIssue = false; }
